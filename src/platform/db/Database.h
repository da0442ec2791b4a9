#pragma once

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace vesk::db {

class Recordset;
struct Connection;

// The program's database: one SQLite connection speaking the dialect of the
// SQL texts (see Dialect.h). Writing many rows? Wrap them in a Transaction:
// outside one, SQLite syncs the disk once per statement.
class Database {
public:
    // Opens an existing file for reading and writing; never creates one
    // (error 53 when the file is missing).
    static std::unique_ptr<Database> open(const QString& path);
    // Creates a new, empty file (3204 when it exists). For building the
    // starter database: the program itself never creates one.
    static std::unique_ptr<Database> create(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const;
    bool isOpen() const;

    // Runs a statement. Without failOnError, rows of an INSERT or UPDATE that
    // would break a unique key are skipped silently; with it the statement
    // fails as a whole (3022) and changes nothing.
    void execute(const QString& sql, bool failOnError = false);
    int recordsAffected() const { return recordsAffected_; }
    // Runs a script of plain SQLite statements (a schema), untranslated.
    void executeScript(const QString& sql);

    // A statement to bind and step (see Statement); sql in SQLite's own
    // form unless told otherwise.
    Statement prepare(const QString& sql, Sql form = Sql::Plain);
    // Defines name(args...) for this connection's plain statements until
    // the returned object goes.
    ScopedFunction defineFunction(const QString& name, int args, FunctionBody body);

    // Nested transactions (savepoints inside the outermost one).
    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionDepth() const;

    std::unique_ptr<Recordset> openTable(const QString& table);
    std::unique_ptr<Recordset> openDynaset(const QString& sql);
    std::unique_ptr<Recordset> openSnapshot(const QString& sql);
    // Reads rows once, front to back, without keeping them: for exports.
    // Until it reaches its end (or goes) it holds a read of the file, which
    // keeps other programs from writing: read it through within one handler.
    std::unique_ptr<Recordset> openForwardOnly(const QString& sql);

    // What the file holds, as a value that changes whenever any connection
    // (this one too) changes it, or the file is opened again: results kept
    // under one stamp still hold while the stamp is equal. Read it inside the
    // read transaction of the statements whose results are kept.
    struct DataStamp {
        quint64 open = 0;
        qint64 version = 0, changes = 0;
        bool operator==(const DataStamp& o) const
        {
            return open == o.open && version == o.version && changes == o.changes;
        }
    };
    DataStamp dataStamp() const;

    bool hasTable(const QString& table) const;
    // Named index of a table ("PrimaryKey", "Call"): its fields, in order.
    QStringList indexFields(const QString& table, const QString& index) const;
    bool hasIndex(const QString& table, const QString& index) const;

    // Closes the file for work on it (copying, replacing it) while this object
    // and its record sets stay: until resume() they fail with 3420. Refused
    // inside a transaction (3003).
    void suspend();
    // Opens path() again. Every record set goes on with its rows, its current
    // row, a pending AddNew or Edit and, for tables, its index; rows the file
    // renumbered are found again by their values. When the file does not
    // open (53 when it is missing, a lock another program holds past the
    // wait) it throws and stays closed, and the next use of the database or
    // of a record set opens it again, or throws the same way.
    void resume();
    bool isSuspended() const;
    // Compacted copy of a database file, synced to the disk (3204 when dst
    // exists). Waits up to busyMs for a program that is writing src. On
    // failure no dst is left.
    static void compactDatabase(const QString& src, const QString& dst, int busyMs = 2000);
    // Compacts a database file where it is, in one transaction under
    // SQLite's exclusive lock: the file stays the same file, so a program
    // that holds it open goes on with it, and one that writes meanwhile
    // waits, or is told that the database is locked. Waits up to busyMs for
    // the lock. No connection of this program may hold a read of it then.
    static void compactInPlace(const QString& path, int busyMs);
    // Removes a database file that no connection has open, then what SQLite
    // leaves beside a file it was writing (its journal); false, and the
    // journal kept, when the file itself stays.
    static bool removeWithJournal(const QString& path);

    // Closes the connection; record sets still open become invalid (3420).
    void close();

private:
    friend sqlite3* rawHandle(const Database& db);
    friend struct Connection;
    Database() = default;
    void openConnection(const QString& path, bool create = false);
    static sqlite3* openHandle(const QString& path, bool create = false);

    std::shared_ptr<Connection> conn_;
    int recordsAffected_ = 0;
};

// Scoped transaction: rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.beginTrans(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace vesk::db
