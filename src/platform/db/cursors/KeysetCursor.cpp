#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"
#include "platform/db/cursors/Resume.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace vesk::db {

// What opening a dynaset learns of its statement, kept for the next opening
// of the same text while the tables stay as they are.
struct KeysetPlan {
    quint64 generation = 0;  // of the connection's kept statements
    QString table;
    QStringList fields;
    std::vector<ColType> types;
    std::vector<QString> origin;
    QString fetchSql;
    int fetchParam = 1;    // the row id's parameter in the fetch
    bool ordered = false;  // reads resume after the last key read
    ResumableOrder order;
    QString keySql;    // without an ordering to resume from: all keys at once
    QString countSql;  // rows up to the largest row id at the first read
    QString placeSql;  // a row's ordering values
};

namespace {

// Row ids of a keyset, in blocks: a million keys are stored without copying
// or re-touching memory as the set grows.
class KeyStore {
public:
    KeyStore() = default;
    KeyStore(KeyStore&& o) noexcept : blocks_(std::move(o.blocks_)), size_(std::exchange(o.size_, 0)) {}
    KeyStore& operator=(KeyStore&& o) noexcept
    {
        blocks_ = std::move(o.blocks_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }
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

constexpr size_t kFirstBatch = 64;
constexpr size_t kLargestBatch = size_t(1) << 16;
constexpr size_t kAll = std::numeric_limits<size_t>::max();

// A dynaset over one table: the row ids of its SELECT, each row fetched by
// its id when visited. Rows added through it come last, deleted positions are
// skipped; the bookmark is the position. Keys are read from the front as
// needed; moveLast reads them from the back instead (the ordering reversed),
// with the row count, until the two ends meet.
//
// No read of the file stays open between calls, so that other programs can
// write the table meanwhile: each read of keys takes a batch (all of them when
// the statement has to sort) and the next one starts after the ordering values
// of the last key read. Rows added after the first read (a row id above the
// largest one then) wait for Requery, as rows added by other record sets do.
// A row whose ordering values another program changed between two reads is
// held once: met again, it is skipped; moved behind the point a read started
// from, it is found when the keys are complete, and comes last.
class KeysetCursor final : public Cursor {
public:
    KeysetCursor(const std::shared_ptr<Connection>& c, const QString& source, QVariantList values)
        : Cursor(c, RecordsetType::Dynaset, source)
    {
        params = std::move(values);
    }

    void build(std::shared_ptr<const KeysetPlan> p);

    void releaseReads() override
    {
        if (!keysComplete) {
            ReadTogether read(conn.get());
            fetchAllKeys();
        }
        counted = true;
    }

    // The reads are finished (releaseReads) when the file closes: every key is held.
    void suspend(RowRenumbering& rows) override
    {
        dropStatements();
        if (!rows.stable(table))
            for (size_t i = 0; i < keys().size(); ++i) rows.need(table, keys()[i]);
    }

    void resume(const RowRenumbering& rows) override;

protected:
    void first() override
    {
        if (!seekFrom(0, 1)) setNoCurrent(true, true);
    }

    void last() override
    {
        const long end = lastPosition();
        counted = counted || keysComplete;
        if (!seekFrom(end, -1)) setNoCurrent(true, true);
    }

    void next() override
    {
        if (!seekFrom(pos + 1, 1)) {
            counted = counted || keysComplete;
            setNoCurrent(false, true);
            pos = keysComplete ? long(keys().size()) : total;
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
        const long p = long(b);
        if (p < 0 || !haveKey(p) || deleted.count(p) || !fetchRowid(keyAt(p))) return false;
        moveTo(p);
        return true;
    }

    // Rows seen so far: all of them once counted or read to the end on
    // purpose, else up to the furthest reached (keys read ahead do not count).
    long rowCount() override
    {
        const long seen = total >= 0 ? total : keysComplete && counted ? long(keys().size()) : reached + 1;
        long gone = 0;
        for (long p : deleted) gone += p < seen;
        return seen - gone;
    }

    long positions() override
    {
        fetchAllKeys();
        return long(keys().size());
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
        // The id of a row deleted meanwhile, given again: the row is a new
        // one, and the position of the old one stays deleted.
        if (id <= largestId)
            for (size_t i = 0; i < keys().size(); ++i)
                if (keys()[i] == id) deleted.insert(long(i));
        hold(front.keys, id);
        lastMod = long(keys().size()) - 1;
    }

    void rewritten() override
    {
        lastMod = pos;
        fetchRowid(rowid);
    }

    void removed(qint64) override { deleted.insert(pos); }

    void dropStatements() override
    {
        Cursor::dropStatements();
        fetchStmt.reset();
    }

private:
    // One end's keys: the front's in order, the back's from the last row on.
    struct KeyReader {
        KeyStore keys;
        RowPlace last;  // where its last read stopped
        bool done = false;
        size_t batch = kFirstBatch;
        void clear()
        {
            keys.clear();
            last.clear();
            done = false;
            batch = kFirstBatch;
        }
    };

    // Once complete, every key is in the front's list.
    const KeyStore& keys() const { return front.keys; }

    bool haveKey(long p)
    {
        if (p < 0) return false;
        while (!keysComplete) {
            if (total < 0) {
                if (p < long(front.keys.size())) return true;
                read(front, size_t(p) + 1);
                continue;
            }
            if (p >= total) return false;
            const long fronts = long(front.keys.size()), backs = long(back.keys.size());
            if (p < fronts || p >= total - backs) return true;
            // Grow the nearer end.
            if (p - fronts <= total - backs - 1 - p) read(front, size_t(p) + 1);
            else read(back, size_t(total - p));
        }
        return p < long(keys().size());
    }

    qint64 keyAt(long p) const
    {
        return p < long(front.keys.size()) ? front.keys[size_t(p)] : back.keys[size_t(total - 1 - p)];
    }

    void fetchAllKeys()
    {
        while (!keysComplete) read(front, kAll);
        counted = true;
    }

    void moveTo(long p)
    {
        pos = p;
        reached = std::max(reached, p);
        setCurrent();
    }

    // The last position, its key read from the back when the keys are not all read.
    long lastPosition()
    {
        startFromBack();
        if (!keysComplete && total < 0) fetchAllKeys();
        return keysComplete ? long(keys().size()) - 1 : total - 1;
    }

    void hold(KeyStore& to, qint64 id)
    {
        to.push_back(id);
        largestId = std::max(largestId, id);
        if (idsHeld) ids.insert(id);
    }

    // The ids held, built when first needed (another program wrote between
    // two reads) and kept from then on.
    IdSet& heldIds()
    {
        if (!idsHeld) {
            ids.clear();
            for (size_t i = 0; i < front.keys.size(); ++i) ids.insert(front.keys[i]);
            for (size_t i = 0; i < back.keys.size(); ++i) ids.insert(back.keys[i]);
            idsHeld = true;
        }
        return ids;
    }

    // The last rows without reading the others: the count and the reversed order.
    void startFromBack()
    {
        if (keysComplete || total >= 0 || !plan->ordered) return;
        marks.noteVersion(*conn);
        {
            Stmt count = prepare(plan->countSql);
            sqlite3_bind_int64(count.get(), int(params.size()) + 1, *marks.bound);
            if (step(count.get()) != SQLITE_ROW) return;
            total = std::max(long(sqlite3_column_int64(count.get(), 0)), long(front.keys.size()));
        }
        settle();
    }

    // Reads keys into one end until it holds want of them (a batch at least),
    // then lets the statement go.
    void read(KeyReader& r, size_t want)
    {
        const bool backward = &r == &back;
        KeyReader& other = backward ? front : back;
        // Room left between the two ends.
        const size_t room = total < 0 ? kAll : size_t(total) - front.keys.size() - back.keys.size();
        if (room == 0) return settle();
        size_t limit = std::min(std::max(want > r.keys.size() ? want - r.keys.size() : 0, r.batch), room);
        // After another program's writes a read that starts again may meet a row read before.
        if (marks.version) marks.noteVersion(*conn);
        if (marks.disturbed) heldIds();
        // Starting again from a row: those equal to it in the first term, then those beyond.
        const int parts = plan->ordered && !r.last.empty() ? 2 : 1;
        size_t n = 0;
        for (int part = 0; part < parts; ++part) {
            Stmt& st = keyStatement(r, other, backward, parts == 2 ? part : -1);
            ReadScope scope{st.get()};
            sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 1);
            bool stopped = false;
            for (size_t inPart = 0;;) {
                if (n >= limit) {
                    // Where the next read starts: the last key's ordering
                    // values, read while this read still holds the file.
                    if (n == room || (plan->ordered && place(r.keys[r.keys.size() - 1], r.last))) {
                        stopped = true;
                        break;
                    }
                    limit = room;  // nowhere to start again from: read on
                    continue;
                }
                if (step(st.get()) != SQLITE_ROW) break;
                const qint64 id = sqlite3_column_int64(st.get(), 0);
                // Added after the first read, or held already.
                if ((marks.bound && id > *marks.bound) || (idsHeld && ids.contains(id))) continue;
                hold(r.keys, id);
                ++n;
                // A sorted statement has done the work of reading every key.
                if (++inPart == 1 && sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 0) > 0) limit = room;
            }
            if (stopped) {
                // More reads to come: what they compare with, taken in this read.
                if (plan->ordered && !settles()) {
                    if (!marks.version) marks.noteVersion(*conn);
                    if (!marks.bound) marks.takeBound(*conn, plan->order);
                }
                break;
            }
            if (part == parts - 1) {
                r.done = true;
                r.last.clear();
            }
        }
        r.batch = std::min(r.batch * 2, kLargestBatch);
        settle();
    }

    // The statement of one end's next read, bound. A read that starts again
    // after a row runs two: first (part 0) the rows equal to it in the first
    // term, then (part 1) those beyond; any other read one (part -1).
    Stmt& keyStatement(const KeyReader& r, const KeyReader& other, bool backward, int part)
    {
        if (!plan->ordered) {
            Stmt& st = cached(plan->keySql);
            bindParams(st.get(), params);
            return st;
        }
        const ResumableOrder& order = plan->order;
        const int n = order.size();
        const int first = int(params.size()) + 1;
        QStringList conditions;
        if (!order.where().isEmpty()) conditions << u'(' + order.where() + u')';
        if (!r.last.empty()) {
            if (part < 0) {
                conditions << order.after(r.last, backward, first);
            } else {
                const auto parts = order.afterInParts(r.last, backward, first);
                conditions << (part == 0 ? parts.first : parts.second);
            }
        }
        // The other end bounds the read by the count alone, unless another
        // program wrote meanwhile.
        const bool bounded = !other.last.empty() && marks.disturbed;
        if (bounded) conditions << order.after(other.last, !backward, first + n);
        QString sql = QStringLiteral("SELECT ") + order.rowidSql() + QStringLiteral(" FROM ") + order.tableSql();
        if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        sql += QStringLiteral(" ORDER BY ") + order.orderText(backward);
        Stmt& st = cached(sql);
        bindParams(st.get(), params);
        for (int i = 0; i < n; ++i) {
            if (!r.last.empty()) sqlite3_bind_value(st.get(), first + i, r.last[size_t(i)]);
            if (bounded) sqlite3_bind_value(st.get(), first + n + i, other.last[size_t(i)]);
        }
        return st;
    }

    // The ordering values of a row, into at; false when the row is not there.
    bool place(qint64 id, RowPlace& at)
    {
        Stmt& st = cached(plan->placeSql);
        bindParams(st.get(), params);
        sqlite3_bind_int64(st.get(), int(params.size()) + 1, id);
        ReadScope scope{st.get()};
        if (step(st.get()) != SQLITE_ROW) return false;
        at.take(st.get());
        return true;
    }

    // Whether settle() makes the keys one complete list.
    bool settles() const
    {
        if (total < 0) return front.done;
        return front.done || back.done || front.keys.size() + back.keys.size() >= size_t(total);
    }

    // The ends met, one of them ran out, or the front read to the end: one
    // list again. Positions the count promised but no row filled (rows deleted
    // meanwhile by another program) stay as deleted positions.
    void settle()
    {
        if (keysComplete || !settles()) return;
        if (total >= 0) {
            for (size_t gap = size_t(total) - front.keys.size() - back.keys.size(); gap > 0; --gap) {
                deleted.insert(long(front.keys.size()));
                front.keys.push_back(nextGone++);
            }
            for (size_t j = back.keys.size(); j-- > 0;) front.keys.push_back(back.keys[j]);
            counted = true;
        }
        front.last.clear();
        back.clear();
        total = -1;
        keysComplete = true;
        if (marks.disturbed) findMissed();
    }

    // Rows of the statement that no read met: another program moved them
    // behind the point a read started from. They come last.
    void findMissed()
    {
        marks.disturbed = false;
        Stmt& st = cached(QStringLiteral("SELECT ") + plan->order.rowidSql() + QStringLiteral(" FROM ") +
                          plan->order.tableSql() + plan->order.whereUpTo(int(params.size()) + 1) +
                          QStringLiteral(" ORDER BY ") + plan->order.orderText(false));
        bindParams(st.get(), params);
        sqlite3_bind_int64(st.get(), int(params.size()) + 1, *marks.bound);
        ReadScope scope{st.get()};
        IdSet& held = heldIds();
        while (step(st.get()) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st.get(), 0);
            if (!held.contains(id)) hold(front.keys, id);
        }
    }

    bool fetchRowid(qint64 id)
    {
        sqlite3_reset(fetchStmt.get());
        sqlite3_bind_int64(fetchStmt.get(), plan->fetchParam, id);
        ReadScope scope{fetchStmt.get()};
        if (step(fetchStmt.get()) != SQLITE_ROW) return false;
        readRow(fetchStmt.get(), 0);
        rowid = id;
        return true;
    }

    // Moves to the first live row from p in direction dir; false when none.
    bool seekFrom(long p, int dir)
    {
        for (; p >= 0; p += dir) {
            if (!haveKey(p)) break;
            if (!deleted.empty() && deleted.count(p)) continue;
            if (fetchRowid(keyAt(p))) {
                moveTo(p);
                return true;
            }
            deleted.insert(p);  // deleted by another writer
        }
        return false;
    }

    void startKeyset()
    {
        front.clear();
        back.clear();
        total = -1;
        deleted.clear();
        ids.clear();
        idsHeld = false;
        largestId = std::numeric_limits<qint64>::min();
        marks = ReadMarks();
        keysComplete = counted = false;
        pos = reached = -1;
    }

    std::shared_ptr<const KeysetPlan> plan;
    ReadMarks marks;
    bool keysComplete = false;
    KeyReader front, back;
    long total = -1;                   // row count while reading from the back
    std::unordered_set<long> deleted;  // positions
    IdSet ids;                         // the ids held, once idsHeld
    bool idsHeld = false;
    qint64 largestId = std::numeric_limits<qint64>::min();  // of the ids held
    qint64 nextGone = std::numeric_limits<qint64>::min();   // ids no row has, for positions left empty
    long pos = -1;
    long reached = -1;     // the furthest position moved to
    bool counted = false;  // every key read, or counted, on purpose
    Stmt fetchStmt;
};

constexpr int kKeptPlans = 64;

std::shared_ptr<const KeysetPlan> makePlan(Connection& c, const dialect::SelectShape& shape, const QVariantList& params)
{
    auto plan = std::make_shared<KeysetPlan>();
    plan->generation = c.statements->generation();
    plan->table = shape.table;
    const QString t = dialect::quoteIdent(shape.table);
    const QString rowidSql = t + QStringLiteral(".rowid");
    auto test = [&](const QString& sql) {
        Stmt st(c, sql);
        return st;
    };
    plan->fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid=?").arg(shape.columns, t);
    {
        Stmt fetch = test(plan->fetchSql);
        plan->fetchParam = sqlite3_bind_parameter_count(fetch.get());
        for (int i = 0, n = sqlite3_column_count(fetch.get()); i < n; ++i) {
            plan->fields << QString::fromUtf8(sqlite3_column_name(fetch.get(), i));
            plan->types.push_back(colTypeOf(sqlite3_column_decltype(fetch.get(), i)));
            const char* tbl = sqlite3_column_table_name(fetch.get(), i);
            const char* col = sqlite3_column_origin_name(fetch.get(), i);
            const bool mine = tbl && col && QString::fromUtf8(tbl).compare(shape.table, Qt::CaseInsensitive) == 0;
            plan->origin.push_back(mine ? QString::fromUtf8(col) : QString());
        }
    }
    // Reads that start again after the last key read, when the tail is a
    // condition and an ordering of terms a condition can compare.
    ResumableOrder& order = plan->order;
    if (order.build(c.db, shape.table, shape.tail)) {
        const QString& tableSql = order.tableSql();
        const QString boundParam = u'?' + QString::number(params.size() + 1);
        plan->placeSql = QStringLiteral("SELECT ") + order.terms() + QStringLiteral(" FROM ") + tableSql +
                         QStringLiteral(" WHERE ") + order.rowidSql() + u'=' + boundParam;
        // The rows at the first read: all of them less those added since.
        const QString cond = order.where().isEmpty() ? QString() : u'(' + order.where() + u')';
        plan->countSql = QStringLiteral("SELECT (SELECT count(*) FROM ") + tableSql +
                         (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond) +
                         QStringLiteral(")-(SELECT count(*) FROM ") + tableSql + QStringLiteral(" WHERE ") +
                         (cond.isEmpty() ? QString() : cond + QStringLiteral(" AND ")) + order.rowidSql() + u'>' +
                         boundParam + u')';
        try {
            test(QStringLiteral("SELECT ") + order.rowidSql() + QStringLiteral(" FROM ") + tableSql +
                 order.whereUpTo(int(params.size()) + 1) + QStringLiteral(" ORDER BY ") + order.orderText(false));
            test(plan->placeSql);
            test(plan->countSql);
            plan->ordered = true;
            return plan;
        } catch (const DbError&) {
            // Terms a condition cannot hold.
        }
    }
    // The order may name a column alias: then the keys are read with the whole select list.
    plan->keySql = QStringLiteral("SELECT ") + rowidSql + QStringLiteral(" FROM ") + t + shape.tail;
    try {
        test(plan->keySql);
    } catch (const DbError&) {
        plan->keySql =
            QStringLiteral("SELECT ") + rowidSql + u',' + shape.columns + QStringLiteral(" FROM ") + t + shape.tail;
        test(plan->keySql);
    }
    return plan;
}

void KeysetCursor::build(std::shared_ptr<const KeysetPlan> p)
{
    plan = std::move(p);
    table = plan->table;
    fields = plan->fields;
    types = plan->types;
    origin = plan->origin;
    writable = true;
    fetchStmt = prepare(plan->fetchSql);
    startKeyset();
}

void KeysetCursor::resume(const RowRenumbering& rows)
{
    fetchStmt = prepare(plan->fetchSql);
    if (rows.isStable(table)) return;
    // Rows no longer there get ids no row has, and their positions count as deleted.
    KeyStore renumbered;
    for (size_t i = 0; i < keys().size(); ++i) {
        if (const auto n = rows.map(table, keys()[i])) {
            renumbered.push_back(*n);
        } else {
            deleted.insert(long(i));
            renumbered.push_back(nextGone++);
        }
    }
    front.keys = std::move(renumbered);
    idsHeld = false;
    largestId = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < keys().size(); ++i) largestId = std::max(largestId, keys()[i]);
    if (hasCurrent || currentDeleted) {
        if (const auto n = rows.map(table, rowid)) {
            rowid = *n;
        } else {
            rowid = nextGone++;
            if (hasCurrent) {
                hasCurrent = false;
                currentDeleted = true;
            }
        }
    }
}

// Rows of the table that meet the condition, in the keyset's order. Keys are
// read as far as the row found.
void KeysetCursor::findRow(const QString& criteria, Find which)
{
    QVariantList values;
    const QString condition = dialect::translate(criteria, {}, &values);
    std::vector<qint64> found;
    {
        Stmt st(*conn, QStringLiteral("SELECT rowid FROM %1 WHERE (%2)").arg(dialect::quoteIdent(table), condition));
        bindParams(st.get(), values);
        while (step(st.get()) == SQLITE_ROW) found.push_back(sqlite3_column_int64(st.get(), 0));
    }
    noMatchFlag = true;
    if (found.empty()) return;
    std::sort(found.begin(), found.end());
    long p = 0;
    int dir = 1;
    switch (which) {
    case Find::First: break;
    case Find::Next: p = hasCurrent ? pos + 1 : 0; break;
    case Find::Last:
        p = lastPosition();
        dir = -1;
        break;
    case Find::Previous:
        p = hasCurrent ? pos - 1 : lastPosition();
        dir = -1;
        break;
    }
    for (; p >= 0 && haveKey(p); p += dir) {
        const qint64 id = keyAt(p);
        if (!std::binary_search(found.begin(), found.end(), id) || (!deleted.empty() && deleted.count(p))) continue;
        if (fetchRowid(id)) {
            moveTo(p);
            noMatchFlag = false;
            return;
        }
    }
}

}  // namespace

std::unique_ptr<Cursor> openKeysetCursor(const std::shared_ptr<Connection>& conn, const QString& source,
                                         const QString& translated, const QVariantList& params)
{
    ReadTogether read(conn.get());
    auto& plans = conn->keysetPlans;
    std::shared_ptr<const KeysetPlan> plan = plans.value(translated);
    if (!plan || plan->generation != conn->statements->generation()) {
        const dialect::SelectShape shape = dialect::analyzeSelect(translated);
        if (!shape.singleTable) return nullptr;
        plan = makePlan(*conn, shape, params);
        if (plans.size() >= kKeptPlans) plans.clear();
        plans.insert(translated, plan);
    }
    auto c = std::make_unique<KeysetCursor>(conn, source, params);
    c->build(std::move(plan));
    c->start();
    return c;
}

}  // namespace vesk::db
