#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vesk::db {

namespace {

// Row ids of a keyset, in blocks: a million keys are stored without copying
// or re-touching memory as the set grows.
class KeyStore {
public:
    void push_back(qint64 id)
    {
        if (size_ % kBlock == 0) blocks_.emplace_back(new qint64[kBlock]);
        blocks_.back()[size_ % kBlock] = id;
        ++size_;
    }
    size_t size() const { return size_; }
    qint64 operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<qint64[]>> blocks_;
    size_t size_ = 0;
};

// A dynaset over one table: the row ids of its SELECT, each row fetched by
// its id when visited. Rows added through it come last, deleted ones are
// skipped; the bookmark is the position. Keys are read from the front as
// needed; moveLast reads them from the back instead (backSql, the ordering
// reversed), with the row count from countSql, until the two ends meet.
class KeysetCursor final : public Cursor {
public:
    KeysetCursor(const std::shared_ptr<Connection>& c, const QString& source, QVariantList values)
        : Cursor(c, RecordsetType::Dynaset, source)
    {
        params = std::move(values);
    }

    void build(const dialect::SelectShape& shape);

    void releaseReads() override
    {
        if (!keysComplete) fetchAllKeys();
    }

    // The reads are finished (releaseReads) when the file closes: every key is held.
    void suspend(RowRenumbering& rows) override
    {
        dropStatements();
        if (!rows.stable(table))
            for (size_t i = 0; i < keys.size(); ++i) rows.need(table, keys[i]);
    }

    void resume(const RowRenumbering& rows) override;

protected:
    void first() override
    {
        if (!seekFrom(0, 1)) setNoCurrent(true, true);
    }

    void last() override
    {
        startFromBack();
        if (!keysComplete && total < 0) fetchAllKeys();
        const long end = keysComplete ? long(keys.size()) - 1 : total - 1;
        if (!seekFrom(end, -1)) setNoCurrent(true, true);
    }

    void next() override
    {
        if (!seekFrom(pos + 1, 1)) {
            setNoCurrent(false, true);
            pos = keysComplete ? long(keys.size()) : total;
        }
    }

    void previous() override
    {
        if (!seekFrom(pos - 1, -1)) {
            setNoCurrent(true, false);
            pos = -1;
        }
    }

    Bookmark currentBookmark() const override { return pos; }

    bool goTo(Bookmark b) override
    {
        if (b < 0 || !haveKey(long(b)) || deleted.count(keyAt(long(b))) || !fetchRowid(keyAt(long(b)))) return false;
        pos = long(b);
        setCurrent();
        return true;
    }

    long rowCount() override
    {
        long seen = total >= 0 ? total : long(keys.size());
        if (!keysComplete && hasCurrent) seen = std::max(seen, pos + 1);
        return seen - long(deleted.size());
    }

    long positions() override
    {
        fetchAllKeys();
        return long(keys.size());
    }

    void findRow(const QString& criteria, Find which) override;

    void reread() override
    {
        startKeyset();
        moveFirst();
    }

    void inserted(qint64 id) override
    {
        fetchAllKeys();
        keys.push_back(id);
        lastMod = long(keys.size()) - 1;
    }

    void rewritten() override
    {
        lastMod = pos;
        fetchRowid(rowid);
    }

    void removed(qint64 id) override { deleted.insert(id); }

    void dropStatements() override
    {
        Cursor::dropStatements();
        keyStmt.reset();
        backStmt.reset();
        fetchStmt.reset();
    }

private:
    bool stepKey(Stmt& st, KeyStore& into)
    {
        if (!st) return false;
        if (step(st.get()) == SQLITE_ROW) {
            into.push_back(sqlite3_column_int64(st.get(), 0));
            return true;
        }
        st.reset();
        return false;
    }

    // The two ends met, or one of them reached the other side: one list again.
    void joinEnds(bool frontDone, bool backDone)
    {
        if (backDone && !frontDone) {
            keys.clear();
            for (size_t j = backKeys.size(); j-- > 0;) keys.push_back(backKeys[j]);
        } else if (!frontDone) {
            for (long j = total - long(keys.size()) - 1; j >= 0; --j) keys.push_back(backKeys[size_t(j)]);
        }
        keyStmt.reset();
        backStmt.reset();
        backKeys.clear();
        total = -1;
        keysComplete = true;
    }

    bool endsMet() const { return total >= 0 && long(keys.size() + backKeys.size()) >= total; }

    bool haveKey(long p)
    {
        if (p < 0) return false;
        while (long(keys.size()) <= p && !keysComplete) {
            if (total >= 0) {
                if (p >= total) return false;
                if (p >= total - long(backKeys.size())) return true;
                // Grow the nearer end.
                const long front = long(keys.size()), back = total - long(backKeys.size()) - 1;
                if (p - front <= back - p) {
                    if (!stepKey(keyStmt, keys)) joinEnds(true, false);
                } else if (!stepKey(backStmt, backKeys)) {
                    joinEnds(false, true);
                }
                if (endsMet()) joinEnds(false, false);
            } else if (!stepKey(keyStmt, keys)) {
                keysComplete = true;
            }
        }
        return long(keys.size()) > p;
    }

    qint64 keyAt(long p) const { return p < long(keys.size()) ? keys[size_t(p)] : backKeys[size_t(total - 1 - p)]; }

    void fetchAllKeys()
    {
        if (keysComplete) return;
        if (!keyStmt) {
            keysComplete = true;
            return;
        }
        sqlite3_stmt* st = keyStmt.get();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
        if (rc != SQLITE_DONE) {
            const DbError e = conn->error(rc);
            keyStmt.reset();
            throw e;
        }
        joinEnds(true, false);
    }

    // The last rows without reading the others: the count and the reversed order.
    void startFromBack()
    {
        if (keysComplete || total >= 0 || backSql.isEmpty()) return;
        Stmt count = prepare(countSql);
        if (step(count.get()) != SQLITE_ROW) return;
        const long n = long(sqlite3_column_int64(count.get(), 0));
        backStmt = prepare(backSql);
        backKeys.clear();
        total = n;
        if (endsMet()) joinEnds(false, false);
    }

    bool fetchRowid(qint64 id)
    {
        sqlite3_reset(fetchStmt.get());
        sqlite3_bind_int64(fetchStmt.get(), fetchParam, id);
        if (step(fetchStmt.get()) != SQLITE_ROW) {
            sqlite3_reset(fetchStmt.get());
            return false;
        }
        readRow(fetchStmt.get(), 0);
        sqlite3_reset(fetchStmt.get());
        rowid = id;
        return true;
    }

    // Moves to the first live row from p in direction dir; false when none.
    bool seekFrom(long p, int dir)
    {
        for (; p >= 0; p += dir) {
            if (!haveKey(p)) break;
            const qint64 id = keyAt(p);
            if (deleted.count(id)) continue;
            if (fetchRowid(id)) {
                pos = p;
                setCurrent();
                return true;
            }
            deleted.insert(id);  // deleted by another writer
        }
        return false;
    }

    void startKeyset(Stmt prepared = Stmt())
    {
        keys.clear();
        backKeys.clear();
        backStmt.reset();
        total = -1;
        deleted.clear();
        keysComplete = false;
        keyStmt = prepared ? std::move(prepared) : prepare(keySql);
        pos = -1;
    }

    QString keySql;
    Stmt keyStmt;
    bool keysComplete = false;
    KeyStore keys;
    QString backSql, countSql;
    Stmt backStmt;
    KeyStore backKeys;  // backKeys[0] is the last row
    long total = -1;    // row count while reading from the back
    std::unordered_set<qint64> deleted;
    long pos = -1;
    QString fetchSql;
    Stmt fetchStmt;
    int fetchParam = 1;  // the row id's parameter in fetchStmt
};

void KeysetCursor::build(const dialect::SelectShape& shape)
{
    table = shape.table;
    const QString t = dialect::quoteIdent(shape.table);
    fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid=?").arg(shape.columns, t);
    fetchStmt = prepare(fetchSql);
    fetchParam = sqlite3_bind_parameter_count(fetchStmt.get());
    // The order may name a column alias: then the keys are read with the whole select list.
    keySql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + shape.tail;
    Stmt keyList;
    try {
        keyList = prepare(keySql);
    } catch (const DbError&) {
        keySql = QStringLiteral("SELECT %1.rowid,%2 FROM %1").arg(t, shape.columns) + shape.tail;
        keyList = prepare(keySql);
    }
    setFieldsFrom(fetchStmt.get(), 0);
    writable = true;
    dialect::OrderedTail ordered;
    if (keySql.startsWith(QStringLiteral("SELECT %1.rowid FROM").arg(t)) &&
        dialect::splitOrder(shape.tail, t + QStringLiteral(".rowid"), &ordered)) {
        // Ties broken by the row id, so that the reversed order is exactly the reverse.
        keySql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + ordered.forward;
        backSql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + ordered.backward;
        countSql = QStringLiteral("SELECT count(*) FROM %1").arg(t) + ordered.unordered;
        keyList = prepare(keySql);
    }
    startKeyset(std::move(keyList));
}

void KeysetCursor::resume(const RowRenumbering& rows)
{
    fetchStmt = prepare(fetchSql);
    if (rows.isStable(table)) return;
    // Rows no longer there get ids no row has, and count as deleted.
    qint64 nextGone = std::numeric_limits<qint64>::min();
    std::unordered_map<qint64, qint64> gone;
    auto renumber = [&](qint64 id) {
        if (const auto n = rows.map(table, id)) return *n;
        const auto it = gone.emplace(id, nextGone).first;
        if (it->second == nextGone) ++nextGone;
        return it->second;
    };
    KeyStore renumbered;
    for (size_t i = 0; i < keys.size(); ++i) renumbered.push_back(renumber(keys[i]));
    keys = std::move(renumbered);
    std::unordered_set<qint64> nowDeleted;
    for (qint64 id : deleted) nowDeleted.insert(renumber(id));
    for (const auto& g : gone) nowDeleted.insert(g.second);
    deleted = std::move(nowDeleted);
    if (hasCurrent || currentDeleted) {
        const bool lost = !rows.map(table, rowid);
        rowid = renumber(rowid);
        if (lost && hasCurrent) {
            hasCurrent = false;
            currentDeleted = true;
        }
    }
}

// Rows of the table that meet the condition, in the keyset's order.
void KeysetCursor::findRow(const QString& criteria, Find which)
{
    Stmt st(db(), QStringLiteral("SELECT rowid FROM %1 WHERE (%2)")
                      .arg(dialect::quoteIdent(table), dialect::translate(criteria)));
    std::unordered_set<qint64> ids;
    while (step(st.get()) == SQLITE_ROW) ids.insert(sqlite3_column_int64(st.get(), 0));
    fetchAllKeys();
    const long n = long(keys.size());
    long from = 0;
    int dir = 1;
    switch (which) {
    case Find::First: break;
    case Find::Next: from = hasCurrent ? pos + 1 : 0; break;
    case Find::Last:
        from = n - 1;
        dir = -1;
        break;
    case Find::Previous:
        from = hasCurrent ? pos - 1 : n - 1;
        dir = -1;
        break;
    }
    for (long p = from; p >= 0 && p < n; p += dir) {
        const qint64 id = keys[p];
        if (!ids.count(id) || deleted.count(id)) continue;
        if (fetchRowid(id)) {
            pos = p;
            setCurrent();
            noMatchFlag = false;
            return;
        }
    }
    noMatchFlag = true;
}

}  // namespace

std::unique_ptr<Cursor> openKeysetCursor(const std::shared_ptr<Connection>& conn, const QString& source,
                                         const dialect::SelectShape& shape, QVariantList params)
{
    auto c = std::make_unique<KeysetCursor>(conn, source, std::move(params));
    c->build(shape);
    c->start();
    return c;
}

}  // namespace vesk::db
