#pragma once

// Internal to the database layer: the rows behind a Recordset.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <map>
#include <memory>
#include <vector>

namespace vesk::db {

namespace dialect {
struct SelectShape;
}

// The statements of one call of a record set read the file together: its lock
// is taken and let go once, not once per statement, and nothing is held once
// the call returns. Inside a command they join the command's read
// (CommandRead); nothing happens inside a transaction of the program's own.
class ReadTogether {
public:
    explicit ReadTogether(Connection* c);
    ~ReadTogether();
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    Connection* conn_ = nullptr;
};

// A way of walking rows. This base holds what every kind shares: the fields,
// the current row, the edit buffer and the writing of an edited or added row;
// each kind keeps its own statements and moves, seeks and finds in its own way.
// Operations a kind lacks throw 3251.
class Cursor : public RecordsetLink {
public:
    Cursor(std::shared_ptr<Connection> conn, RecordsetType type, QString source);
    ~Cursor() override;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    RecordsetType type() const { return type_; }
    const QString& source() const { return source_; }
    bool updatable() const { return writable; }
    // Open also while its file waits to be opened again (Connection::ready).
    bool isOpen() const { return open && conn && (conn->db || conn->reopenOnUse); }
    void close();
    // Registers with the connection, once the cursor can move, and reads the first row.
    void start();

    bool bof() const { return bofFlag; }
    bool eof() const { return eofFlag; }
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Rows seen so far; positionCount: dynasets and snapshots only.
    long recordCount()
    {
        requireOpen();
        ReadTogether read(conn.get());
        return rowCount();
    }
    long positionCount()
    {
        requireOpen();
        ReadTogether read(conn.get());
        return positions();
    }

    Bookmark bookmark() const;
    void setBookmark(Bookmark b);
    Bookmark lastModified() const;

    int fieldCount() const { return int(fields.size()); }
    QString fieldName(int i) const { return fields.value(i); }
    int fieldIndex(const QString& name) const;
    int requireField(const QString& name) const;
    QVariant value(int i) const;
    void setValue(const QString& name, const QVariant& v);

    void addNew();
    void beginEdit();
    void update();
    void cancelUpdate();
    void deleteRecord();
    EditMode editMode() const { return edit; }

    virtual void setIndex(const QString& name);
    virtual QString index() const { return QString(); }
    virtual void seek(const QString& op, const QVariantList& keys);
    bool noMatch() const { return noMatchFlag; }

    enum class Find { First, Next, Last, Previous };
    void find(const QString& criteria, Find which);

    void requery();

    // RecordsetLink.
    void connectionClosing() override;
    void releaseReads() override {}

    static DbError noCurrent();
    static DbError invalidObject();
    static DbError notSupported();
    static DbError readOnly();
    static DbError recordDeleted();

protected:
    // Each kind's own part of the operations above; the public ones have
    // checked that the set is open and left a pending edit where they must.
    virtual void first() = 0;
    virtual void last() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual long rowCount() = 0;
    virtual long positions();
    virtual Bookmark currentBookmark() const = 0;
    virtual bool goTo(Bookmark b) = 0;  // false: not a valid bookmark
    virtual void findRow(const QString& criteria, Find which);
    virtual void reread() = 0;  // requery
    // After update() or deleteRecord() wrote the row (writable kinds only).
    virtual void inserted(qint64 id);
    virtual void rewritten();
    virtual void removed(qint64 id);
    // Finalizes (or gives back) every statement held.
    virtual void dropStatements();

    void requireOpen() const
    {
        if (!open || !conn || !conn->ready()) throw invalidObject();
    }
    void requireWritable() const
    {
        if (!writable) throw readOnly();
    }
    sqlite3* db() const { return conn->db; }

    // A statement of the connection's cache with the values of the text bound.
    Stmt prepare(const QString& sql);
    // A statement kept by this cursor, reset, without bindings.
    Stmt& cached(const QString& sql);
    int step(sqlite3_stmt* s);

    void setFieldsFrom(sqlite3_stmt* s, int first);
    void readRow(sqlite3_stmt* s, int first);
    void setCurrent()
    {
        hasCurrent = true;
        currentDeleted = false;
        bofFlag = eofFlag = false;
    }
    void setNoCurrent(bool bof, bool eof)
    {
        hasCurrent = false;
        currentDeleted = false;
        bofFlag = bof;
        eofFlag = eof;
    }
    void leaveEdit();

    std::shared_ptr<Connection> conn;
    bool open = true;

    // Fields.
    QStringList fields;
    std::vector<ColType> types;
    std::vector<QString> origin;  // table column behind each field ("" = not writable)
    QString table;
    bool writable = false;

    // Position.
    bool bofFlag = true, eofFlag = true;
    bool hasCurrent = false;
    bool currentDeleted = false;
    std::vector<QVariant> row;
    qint64 rowid = 0;
    Bookmark lastMod = -1;
    bool noMatchFlag = false;

    // Editing.
    EditMode edit = EditMode::None;
    std::vector<QVariant> buffer;
    std::vector<bool> changed;

    // Values of the statement's text (see dialect::translate).
    QVariantList params;
    std::map<QString, Stmt> cache;

private:
    RecordsetType type_;
    QString source_;
};

// The kinds. A table in the order of one of its indexes:
std::unique_ptr<Cursor> openTableCursor(const std::shared_ptr<Connection>& conn, const QString& table);
// The row ids of a SELECT over one table, read lazily from either end;
// nullptr when the statement is not one over one table:
std::unique_ptr<Cursor> openKeysetCursor(const std::shared_ptr<Connection>& conn, const QString& source,
                                         const QString& translated, const QVariantList& params);
// The rows of any SELECT, kept as they are read (read-only):
std::unique_ptr<Cursor> openSnapshotCursor(const std::shared_ptr<Connection>& conn, RecordsetType type,
                                           const QString& source, const QString& translated,
                                           const dialect::SelectShape& shape, QVariantList params);
// The rows of any SELECT read once, front to back:
std::unique_ptr<Cursor> openForwardCursor(const std::shared_ptr<Connection>& conn, const QString& source,
                                          const QString& translated, QVariantList params);

}  // namespace vesk::db
