#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace vesk::db {

struct Connection;
class Cursor;

enum class RecordsetType { Table, Dynaset, Snapshot, ForwardOnly };
enum class EditMode { None, Edit, AddNew };

// Identifies a row of one record set (valid for that record set only).
using Bookmark = qint64;

// Field values are QVariant: an invalid QVariant is Null; text is QString,
// whole numbers qlonglong, numbers double, Yes/No bool, dates QDateTime.
//
// Table record sets walk a table in the order of their current index (storage
// order without one) and see other writers' changes at once. Dynasets hold the
// keys of their rows: rows added through them come last, rows deleted are
// skipped, and only Requery reads the statement again; each row comes once.
// Snapshots are read-only and keep the rows they have read. All of them go on,
// as they were, when the database closes and reopens its file
// (Database::suspend and resume).
//
// Between calls, table record sets, dynasets and snapshots hold no read of the
// file: other programs write it meanwhile. A dynaset shows the rows they add
// only after Requery, as it does rows added through another record set, and
// skips the rows they delete; a row whose order they change stays where it
// was read, or comes last when it was not read yet. A snapshot over one table
// does the same with the rows it has not read yet; any other snapshot reads
// its rows when it opens. The calls of one command of the operator read the
// file once (see CommandRead.h).
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType type() const;
    bool updatable() const;
    QString source() const;

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Rows seen so far (all of them after moveLast); tables count every row.
    long recordCount();
    // Dynasets and snapshots: every position, deleted rows included. The
    // bookmark of a position is its number from 0.
    long positionCount();

    Bookmark bookmark() const;
    void setBookmark(Bookmark b);
    Bookmark lastModified() const;

    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;  // -1 when absent
    QVariant value(const QString& field) const;
    QVariant value(int i) const;
    QVariant operator[](const QString& field) const { return value(field); }
    // Only between addNew()/edit() and update().
    void setValue(const QString& field, const QVariant& v);

    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteRecord();
    EditMode editMode() const;

    // Table record sets only.
    void setIndex(const QString& name);  // "" = storage order
    QString index() const;
    // op is "=", ">=", ">", "<=" or "<"; keys may cover the leading fields of
    // the index only. Text keys are compared without trailing blanks.
    void seek(const QString& op, const QVariantList& keys);
    bool noMatch() const;

    // Dynasets over one table: criteria is a WHERE condition in the dialect.
    void findFirst(const QString& criteria);
    void findNext(const QString& criteria);
    void findLast(const QString& criteria);
    void findPrevious(const QString& criteria);

    void requery();
    void close();
    bool isOpen() const;

    struct Impl;

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<Cursor> cursor);
    std::unique_ptr<Impl> d;
};

}  // namespace vesk::db
