#pragma once

// Internal to the database layer.

#include "platform/db/DbError.h"
#include "platform/db/StatementCache.h"

#include <sqlite3.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

namespace vesk::db {

struct Connection;
struct KeysetPlan;
struct SnapshotPlan;

// A prepared statement that finalizes itself, or, taken from the connection's
// cache, goes back there.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql);
    Stmt(Connection& c, const QString& sql);
    ~Stmt() { reset(); }
    Stmt(Stmt&& o) noexcept : s_(o.s_), cache_(std::move(o.cache_)), key_(std::move(o.key_)), generation_(o.generation_)
    {
        o.s_ = nullptr;
    }
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    void reset();

private:
    sqlite3_stmt* s_ = nullptr;
    std::weak_ptr<StatementCache> cache_;
    QByteArray key_;
    quint64 generation_ = 0;
};

// Column kinds by declared type.
enum class ColType { Other, Text, Integer, Real, YesNo, DateTime };
ColType colTypeOf(const char* decltype_);

QVariant readColumn(sqlite3_stmt* s, int i, ColType type);
// Binds a value the way the column stores it: Yes/No as -1/0, dates as ISO text.
void bindValue(sqlite3_stmt* s, int idx, const QVariant& v, ColType type);
// Binds the values the dialect took out of a statement's text (?1, ?2 ...) as
// far as the statement has parameters.
void bindParams(sqlite3_stmt* s, const QVariantList& params);

// Row ids the record sets hold while the file is closed and opened again.
// Rebuilding a file may renumber the rows of a table without an INTEGER
// PRIMARY KEY: those rows are found again by their values, identical rows in
// the order they had.
class RowRenumbering {
public:
    explicit RowRenumbering(sqlite3* oldDb) : oldDb_(oldDb) {}
    // Whether the table's row ids survive a rebuild (asked before the file closes).
    bool stable(const QString& table);
    void need(const QString& table, qint64 rowid);
    void readOld();             // the values of the rows needed, from the old file
    void readNew(sqlite3* db);  // where they are in the new one
    // The row id in the new file; nullopt when the row is not there.
    std::optional<qint64> map(const QString& table, qint64 rowid) const;
    bool isStable(const QString& table) const;

private:
    struct Table {
        QString name;
        bool stable = true;
        std::unordered_set<qint64> needed;
        QHash<QByteArray, qint64> byValues;  // values and rank among identical rows -> old row id
        QHash<qint64, qint64> renumbered;
    };
    sqlite3* oldDb_;
    std::map<QString, Table> tables_;  // by lower-case name
};

// A number for each opening of a file, never given twice.
quint64 nextOpening();

struct Connection {
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db = nullptr;
    quint64 opened = 0;  // nextOpening() of db
    QString path;
    int transDepth = 0;
    // Record sets drop their statements when the connection closes.
    std::set<class RecordsetLink*> links;
    // Set while the file is closed for work on it (suspend/resume).
    std::unique_ptr<RowRenumbering> suspended;
    // Set when the file did not open again at its resume: the next use of
    // the connection or of its record sets tries again.
    bool reopenOnUse = false;
    std::shared_ptr<StatementCache> statements = std::make_shared<StatementCache>();
    // What opening a dynaset learned of a statement's text, by that text.
    QHash<QString, std::shared_ptr<const KeysetPlan>> keysetPlans;
    // The same for snapshots over one table.
    QHash<QString, std::shared_ptr<const SnapshotPlan>> snapshotPlans;

    DbError error(int rc) const;
    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw error(rc);
    }
    void exec(const QString& sql);  // plain, untranslated
    // A statement left stepping holds SQLite's implicit transaction open, so
    // writes would not reach the disk: every writer first makes the record
    // sets finish their pending reads, and lets go the reads held for the
    // running command (CommandRead), so that it writes on its own.
    void releaseReads();
    // Every read starts or joins the read of the running command, if any.
    void holdRead();
    void endHeldRead() noexcept;
    // Ends the read transaction open on the file, if any; never fails.
    void endRead() noexcept;
    bool heldRead = false;
    // Opens the file again for writing when it could only be opened for
    // reading and now can be written; record sets carry on as after suspend.
    void regainWrite();
    void close();
    // Closes the file, the record sets keeping their state; resume() gives
    // them the connection to the file opened again.
    void suspend();
    // Throws, the file closing again, when no read of it can be had.
    void resume(sqlite3* handle);
    // Whether the file is open: first opened again when its resume waits
    // for it (throws when it does not open).
    bool ready();
};

class RecordsetLink {
public:
    virtual ~RecordsetLink() = default;
    virtual void connectionClosing() = 0;
    virtual void releaseReads() = 0;
    // Drops the statements and names the row ids held, before the file closes.
    virtual void suspend(RowRenumbering& rows) = 0;
    // Prepares again on the reopened file and takes the new row ids.
    virtual void resume(const RowRenumbering& rows) = 0;
};

}  // namespace vesk::db
