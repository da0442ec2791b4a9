/*
 * Keeps a connection's idle prepared statements in a list ordered by return time, with a hash from
 * SQL text to list position so that take() and put() find an entry without scanning. clear() bumps
 * a generation counter, so put() finalizes statements prepared before the last clear instead of
 * caching them.
 */
#include "platform/db/StatementCache.h"

#include <sqlite3.h>

namespace vesk::db {

sqlite3_stmt* StatementCache::take(const QByteArray& sql)
{
    const auto it = bySql_.constFind(sql);
    if (it == bySql_.constEnd()) return nullptr;
    sqlite3_stmt* s = (*it)->stmt;
    idle_.erase(*it);
    bySql_.erase(it);
    return s;
}

void StatementCache::put(const QByteArray& sql, sqlite3_stmt* s, quint64 generation)
{
    if (!s) return;
    if (generation != generation_ || bySql_.contains(sql) || limit_ <= 0) {
        sqlite3_finalize(s);
        return;
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    idle_.push_front({sql, s});
    bySql_.insert(sql, idle_.begin());
    while (int(idle_.size()) > limit_) {
        bySql_.remove(idle_.back().sql);
        sqlite3_finalize(idle_.back().stmt);
        idle_.pop_back();
    }
}

void StatementCache::clear()
{
    for (const Entry& e : idle_) sqlite3_finalize(e.stmt);
    idle_.clear();
    bySql_.clear();
    ++generation_;
}

}  // namespace vesk::db
