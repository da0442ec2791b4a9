#pragma once

// Internal to the database layer.

#include <QByteArray>
#include <QHash>
#include <list>

struct sqlite3;
struct sqlite3_stmt;

namespace vesk::db {

// Prepared statements of one connection kept for reuse, keyed by their SQL
// text. A statement belongs to one user at a time: take() removes it from the
// cache, put() gives it back reset with its bindings cleared, so a text in use
// twice at once gets a second statement. Past the limit, the statement given
// back longest ago is finalized.
class StatementCache {
public:
    explicit StatementCache(int limit = 128) : limit_(limit) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // An idle statement of this text, or nullptr.
    sqlite3_stmt* take(const QByteArray& sql);
    // Gives back a statement taken or prepared for sql under generation(); one
    // of an older generation, or a second idle one of the same text, is finalized.
    void put(const QByteArray& sql, sqlite3_stmt* s, quint64 generation);
    // Finalizes the idle statements; those in use are finalized when given back.
    // Called when the connection closes and when the schema changes.
    void clear();

    quint64 generation() const { return generation_; }
    int size() const { return int(idle_.size()); }

private:
    struct Entry {
        QByteArray sql;
        sqlite3_stmt* stmt;
    };
    int limit_;
    quint64 generation_ = 0;
    std::list<Entry> idle_;  // most recently given back first
    QHash<QByteArray, std::list<Entry>::iterator> bySql_;
};

}  // namespace vesk::db
