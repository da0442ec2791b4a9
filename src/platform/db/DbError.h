#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vesk::db {

// Error numbers the windows branch on; other errors carry SQLite's code.
namespace err {
constexpr int FileNotFound = 53;
constexpr int NotAnIndex = 3015;
constexpr int UpdateWithoutEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int Duplicate = 3022;
constexpr int ReadOnly = 3027;
constexpr int NoSuchTable = 3078;
constexpr int RecordDeleted = 3167;
constexpr int FileExists = 3204;
constexpr int FieldNotFound = 3265;
constexpr int InvalidObject = 3420;
constexpr int InvalidOperation = 3251;
}  // namespace err

class DbError : public std::exception {
public:
    DbError(int number, QString text);
    int number() const { return number_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // Error for an SQLite result code, with the engine's message; unique-key
    // violations become 3022.
    static DbError fromSqlite(int rc, const QString& message);

private:
    int number_;
    QString text_;
    std::string what_;
};

}  // namespace vesk::db
