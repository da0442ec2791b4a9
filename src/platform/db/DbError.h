#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vesk::db {

// Every error number the program raises itself; other errors carry SQLite's code.
namespace err {
constexpr int FileNotFound = 53;
constexpr int PathExists = 58;  // a file to rename onto exists
constexpr int PathAccess = 75;  // a file could not be removed or renamed
constexpr int InvalidArgument = 3001;
constexpr int TransactionNesting = 3003;  // refused inside a transaction
constexpr int NotAnIndex = 3015;
constexpr int NoCurrentIndex = 3019;
constexpr int UpdateWithoutEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int Duplicate = 3022;
constexpr int ReadOnly = 3027;
constexpr int NoTransaction = 3034;    // commit or rollback without a transaction
constexpr int FileInUse = 3045;        // another program has the file open
constexpr int CantReplaceFile = 3049;  // a database file could not be put in place
constexpr int NoSuchTable = 3078;
constexpr int InvalidBookmark = 3159;
constexpr int FieldNotUpdatable = 3164;
constexpr int RecordDeleted = 3167;
constexpr int FileExists = 3204;
constexpr int InvalidOperation = 3251;
constexpr int FieldNotFound = 3265;
constexpr int InvalidObject = 3420;
constexpr int TypeConversion = 3421;
}  // namespace err

// What stopped a write from reaching the disk: conditions the operator can
// cure, after which the same write can be tried again.
enum class WriteFailure {
    None,      // not a write the disk or another program refused
    ReadOnly,  // the file (or the connection) is read-only
    DiskFull,
    IoError,   // the disk failed to read or write
    Locked,    // another program holds the database
    CantOpen,  // a file the write needs (the journal) cannot be opened or created
    Moved,     // the file was renamed, replaced or removed while open
};

// The Italian text of an error number the layer raises itself ("" for
// any other number).
QString errorText(int number);
// SQLite's message in Italian, for the messages a statement of the program
// or a damaged or busy file can give; any other message as it is.
QString italianSqliteText(const QString& message);

class DbError : public std::exception {
public:
    // An error of the layer with its standard text.
    explicit DbError(int number);
    DbError(int number, QString text);
    int number() const { return number_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return what_.c_str(); }

    WriteFailure writeFailure() const { return writeFailure_; }
    bool isWriteFailure() const { return writeFailure_ != WriteFailure::None; }
    // The database file the error came from ("" when not known).
    const QString& file() const { return file_; }
    DbError& setFile(const QString& file)
    {
        file_ = file;
        return *this;
    }

    // Error for an SQLite result code, with the engine's message in Italian;
    // unique-key violations become 3022, a file that cannot be opened 53.
    // The write failure comes from the code.
    static DbError fromSqlite(int rc, const QString& message);
    static WriteFailure writeFailureOf(int rc);

private:
    int number_;
    QString text_;
    std::string what_;
    WriteFailure writeFailure_ = WriteFailure::None;
    QString file_;
};

}  // namespace vesk::db
