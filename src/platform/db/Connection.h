#pragma once

// Internal to the database layer.

#include "platform/db/DbError.h"
#include "platform/db/StatementCache.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <set>
#include <sqlite3.h>

namespace vesk::db {

struct Connection;

// A prepared statement that finalizes itself, or, taken from the connection's
// cache, goes back there.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql);
    Stmt(Connection& c, const QString& sql);
    ~Stmt() { reset(); }
    Stmt(Stmt&& o) noexcept
        : s_(o.s_), cache_(std::move(o.cache_)), key_(std::move(o.key_)), generation_(o.generation_)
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

struct Connection {
    sqlite3* db = nullptr;
    QString path;
    int transDepth = 0;
    // Record sets drop their statements when the connection closes.
    std::set<class RecordsetLink*> links;
    std::shared_ptr<StatementCache> statements = std::make_shared<StatementCache>();

    DbError error(int rc) const;
    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw error(rc);
    }
    void exec(const QString& sql);  // plain, untranslated
    // A statement left stepping holds SQLite's implicit transaction open, so
    // writes would not reach the disk: every writer first makes the record
    // sets finish their pending reads.
    void releaseReads();
    void close();
};

class RecordsetLink {
public:
    virtual ~RecordsetLink() = default;
    virtual void connectionClosing() = 0;
    virtual void releaseReads() = 0;
};

}  // namespace vesk::db
