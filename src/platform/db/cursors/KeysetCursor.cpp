#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vesk::db {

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

// The ordering values of the row a read of keys stopped at, kept while no
// statement is open, so that the next read starts right after that row.
class RowPlace {
public:
    RowPlace() = default;
    ~RowPlace() { clear(); }
    RowPlace(const RowPlace&) = delete;
    RowPlace& operator=(const RowPlace&) = delete;

    bool empty() const { return values_.empty(); }
    sqlite3_value* operator[](size_t i) const { return values_[i]; }
    bool isNull(size_t i) const { return sqlite3_value_type(values_[i]) == SQLITE_NULL; }
    // The columns of the statement's current row.
    void take(sqlite3_stmt* s)
    {
        clear();
        for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, i));
            if (!v) {
                clear();
                throw DbError::fromSqlite(SQLITE_NOMEM, QStringLiteral("out of memory"));
            }
            values_.push_back(v);
        }
    }
    void clear()
    {
        for (sqlite3_value* v : values_) sqlite3_value_free(v);
        values_.clear();
    }

private:
    std::vector<sqlite3_value*> values_;
};

// Resets a statement when the scope ends, and with it ends its read of the file.
struct ReadScope {
    sqlite3_stmt* s;
    ~ReadScope() { sqlite3_reset(s); }
};

constexpr size_t kFirstBatch = 64;
constexpr size_t kLargestBatch = size_t(1) << 16;
constexpr size_t kAll = std::numeric_limits<size_t>::max();

// A dynaset over one table: the row ids of its SELECT, each row fetched by
// its id when visited. Rows added through it come last, deleted ones are
// skipped; the bookmark is the position. Keys are read from the front as
// needed; moveLast reads them from the back instead (the ordering reversed),
// with the row count, until the two ends meet.
//
// No read of the file stays open between calls, so that other programs can
// write the table meanwhile: each read of keys takes a batch (all of them when
// the statement has to sort) and the next one starts after the ordering values
// of the last key read. Rows added after the opening (a row id above the
// largest one then) wait for Requery, as rows added by other record sets do.
class KeysetCursor final : public Cursor {
public:
    KeysetCursor(const std::shared_ptr<Connection>& c, const QString& source, QVariantList values)
        : Cursor(c, RecordsetType::Dynaset, source)
    {
        params = std::move(values);
    }

    void build(const dialect::SelectShape& shape);

    void releaseReads() override { fetchAllKeys(); }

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
        startFromBack();
        if (!keysComplete && total < 0) fetchAllKeys();
        counted = counted || keysComplete;
        const long end = keysComplete ? long(keys().size()) - 1 : total - 1;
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
        if (b < 0 || !haveKey(long(b)) || deleted.count(keyAt(long(b))) || !fetchRowid(keyAt(long(b)))) return false;
        moveTo(long(b));
        return true;
    }

    // Rows seen so far: all of them once counted or read to the end on
    // purpose, else up to the furthest reached (keys read ahead do not count).
    long rowCount() override
    {
        const long seen = total >= 0 ? total : keysComplete && counted ? long(keys().size()) : reached + 1;
        return seen - long(deleted.size());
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
        front.keys.push_back(id);
        lastMod = long(keys().size()) - 1;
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
    // A term of the ordering; the row id ends every ordering.
    struct OrderColumn {
        QString expr;
        bool desc = false;
        QString nulls;  // as written
        bool nullsFirst = true;
        bool notNull = false;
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

    // The last rows without reading the others: the count and the reversed order.
    void startFromBack()
    {
        if (keysComplete || total >= 0 || !ordered) return;
        {
            Stmt count = prepare(countSql);
            sqlite3_bind_int64(count.get(), int(params.size()) + 1, bound);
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
        Stmt& st = keyStatement(r, other, backward);
        {
            ReadScope scope{st.get()};
            sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 1);
            size_t n = 0;
            for (;;) {
                if (n >= limit) {
                    // Where the next read starts: the last key's ordering
                    // values, read while this read still holds the file.
                    if (n == room || (ordered && place(r.keys[r.keys.size() - 1], r.last))) break;
                    limit = room;  // nowhere to start again from: read on
                    continue;
                }
                if (step(st.get()) != SQLITE_ROW) {
                    r.done = true;
                    r.last.clear();
                    break;
                }
                r.keys.push_back(sqlite3_column_int64(st.get(), 0));
                // A sorted statement has done the work of reading every key.
                if (++n == 1 && sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 0) > 0) limit = room;
            }
        }
        r.batch = std::min(r.batch * 2, kLargestBatch);
        settle();
    }

    // The statement of one end's next read, bound.
    Stmt& keyStatement(const KeyReader& r, const KeyReader& other, bool backward)
    {
        if (!ordered) {
            Stmt& st = cached(keySql);
            bindParams(st.get(), params);
            return st;
        }
        const int n = int(order.size());
        const int first = int(params.size()) + 2;  // ?{params+1} is the largest row id
        QString sql =
            QStringLiteral("SELECT ") + rowidSql + QStringLiteral(" FROM ") + tableSql + QStringLiteral(" WHERE ");
        if (!where.isEmpty()) sql += u'(' + where + QStringLiteral(") AND ");
        sql += u'+' + rowidSql + QStringLiteral("<=?") + QString::number(params.size() + 1);
        if (!r.last.empty()) sql += QStringLiteral(" AND ") + after(r.last, backward, first);
        if (!other.last.empty()) sql += QStringLiteral(" AND ") + after(other.last, !backward, first + n);
        sql += QStringLiteral(" ORDER BY ") + orderText(backward);
        Stmt& st = cached(sql);
        bindParams(st.get(), params);
        sqlite3_bind_int64(st.get(), int(params.size()) + 1, bound);
        for (int i = 0; i < n; ++i) {
            if (!r.last.empty()) sqlite3_bind_value(st.get(), first + i, r.last[size_t(i)]);
            if (!other.last.empty()) sqlite3_bind_value(st.get(), first + n + i, other.last[size_t(i)]);
        }
        return st;
    }

    // The rows after the one at `at` in the ordering (reversed when backward),
    // its values bound from ?first on. The first term also gives a range an
    // index can seek to.
    QString after(const RowPlace& at, bool backward, int first) const
    {
        QString rest;
        for (int i = int(order.size()) - 1; i >= 0; --i) {
            const OrderColumn& c = order[size_t(i)];
            const bool desc = c.desc != backward, nullsFirst = c.nullsFirst != backward;
            const QString v = QStringLiteral("?%1").arg(first + i);
            QString beyond, same;
            if (at.isNull(size_t(i))) {
                beyond = nullsFirst ? QStringLiteral("%1 IS NOT NULL").arg(c.expr) : QStringLiteral("0");
                same = QStringLiteral("%1 IS NULL").arg(c.expr);
            } else {
                beyond = QStringLiteral("%1%2%3").arg(c.expr, desc ? QStringLiteral("<") : QStringLiteral(">"), v);
                if (!nullsFirst && !c.notNull) beyond = QStringLiteral("(%1 OR %2 IS NULL)").arg(beyond, c.expr);
                same = QStringLiteral("%1=%2").arg(c.expr, v);
            }
            rest = rest.isEmpty() ? beyond : QStringLiteral("(%1 OR %2 AND %3)").arg(beyond, same, rest);
        }
        const OrderColumn& lead = order.front();
        const bool desc = lead.desc != backward, nullsFirst = lead.nullsFirst != backward;
        if (!at.isNull(0) && (nullsFirst || lead.notNull))
            rest = lead.expr + (desc ? QStringLiteral("<=?") : QStringLiteral(">=?")) + QString::number(first) +
                   QStringLiteral(" AND ") + rest;
        return u'(' + rest + u')';
    }

    QString orderText(bool backward) const
    {
        QStringList terms;
        for (const OrderColumn& c : order) {
            QString t = c.expr;
            if (c.desc != backward) t += QStringLiteral(" DESC");
            if (!c.nulls.isEmpty())
                t += QStringLiteral(" NULLS ") +
                     (backward ? (c.nulls == QLatin1String("FIRST") ? QStringLiteral("LAST") : QStringLiteral("FIRST"))
                               : c.nulls);
            terms << t;
        }
        return terms.join(QStringLiteral(", "));
    }

    // The ordering values of a row, into at; false when the row is not there.
    bool place(qint64 id, RowPlace& at)
    {
        Stmt& st = cached(placeSql);
        bindParams(st.get(), params);
        sqlite3_bind_int64(st.get(), int(params.size()) + 1, id);
        ReadScope scope{st.get()};
        if (step(st.get()) != SQLITE_ROW) return false;
        at.take(st.get());
        return true;
    }

    // The ends met, one of them ran out, or the front read to the end: one
    // list again. Positions the count promised but no row filled (rows deleted
    // meanwhile by another program) stay as deleted rows.
    void settle()
    {
        if (keysComplete) return;
        if (total < 0) {
            if (front.done) finish();
            return;
        }
        const size_t held = front.keys.size() + back.keys.size();
        if (!front.done && !back.done && held < size_t(total)) return;
        for (size_t gap = size_t(total) - held; gap > 0; --gap) {
            front.keys.push_back(nextGone);
            deleted.insert(nextGone++);
        }
        for (size_t j = back.keys.size(); j-- > 0;) front.keys.push_back(back.keys[j]);
        counted = true;
        finish();
    }

    void finish()
    {
        front.last.clear();
        back.clear();
        total = -1;
        keysComplete = true;
    }

    bool fetchRowid(qint64 id)
    {
        sqlite3_reset(fetchStmt.get());
        sqlite3_bind_int64(fetchStmt.get(), fetchParam, id);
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
            const qint64 id = keyAt(p);
            if (deleted.count(id)) continue;
            if (fetchRowid(id)) {
                moveTo(p);
                return true;
            }
            deleted.insert(id);  // deleted by another writer
        }
        return false;
    }

    void startKeyset()
    {
        front.clear();
        back.clear();
        total = -1;
        deleted.clear();
        keysComplete = counted = false;
        pos = reached = -1;
        if (!ordered) return;
        // Rows added from now on are not the statement's.
        Stmt max = prepare(QStringLiteral("SELECT max(") + rowidSql + QStringLiteral(") FROM ") + tableSql);
        step(max.get());
        bound = sqlite3_column_type(max.get(), 0) == SQLITE_NULL ? std::numeric_limits<qint64>::min()
                                                                 : sqlite3_column_int64(max.get(), 0);
    }

    bool notNullColumn(const QString& expr);
    bool resumable(const QString& shapeTail);

    QString tableSql, rowidSql;  // quoted: "Log", "Log".rowid
    bool ordered = false;        // reads resume after the last key read
    std::vector<OrderColumn> order;
    QString where;
    QString keySql;    // without an ordering to resume from: all keys at once
    QString countSql;  // rows up to the largest row id at the opening
    QString placeSql;  // a row's ordering values
    qint64 bound = 0;  // the largest row id at the opening
    bool keysComplete = false;
    KeyReader front, back;
    long total = -1;  // row count while reading from the back
    std::unordered_set<qint64> deleted;
    qint64 nextGone = std::numeric_limits<qint64>::min();  // ids no row has, for positions left empty
    long pos = -1;
    long reached = -1;     // the furthest position moved to
    bool counted = false;  // every key read, or counted, on purpose
    QString fetchSql;
    Stmt fetchStmt;
    int fetchParam = 1;  // the row id's parameter in fetchStmt
};

// A term that is the row id or a column of the table that never holds Null.
bool KeysetCursor::notNullColumn(const QString& expr)
{
    std::vector<dialect::Token> toks;
    for (const dialect::Token& t : dialect::tokenize(expr))
        if (t.kind != dialect::TokKind::Space) toks.push_back(t);
    if (toks.size() == 3 && toks[1].isPunct(".") &&
        dialect::unquoteIdent(toks[0].text).compare(table, Qt::CaseInsensitive) == 0)
        toks.erase(toks.begin(), toks.begin() + 2);
    if (toks.size() != 1 || (toks[0].kind != dialect::TokKind::Word && toks[0].kind != dialect::TokKind::Ident))
        return false;
    const QString name = dialect::unquoteIdent(toks[0].text);
    for (const char* id : {"rowid", "oid", "_rowid_"})
        if (name.compare(QLatin1String(id), Qt::CaseInsensitive) == 0) return true;
    const QByteArray column = name.toUtf8(), t = table.toUtf8();
    const char* type = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(db(), "main", t.constData(), column.constData(), &type, nullptr, &notNull,
                                      &primaryKey, &autoIncrement) != SQLITE_OK)
        return false;
    if (notNull || autoIncrement) return true;
    // The alias of the row id: the one primary key column, of type INTEGER.
    if (!primaryKey || !type || QByteArray(type).toUpper() != "INTEGER") return false;
    Stmt keys(db(), QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk>0"));
    sqlite3_bind_text(keys.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    return step(keys.get()) == SQLITE_ROW && sqlite3_column_int(keys.get(), 0) == 1;
}

void KeysetCursor::build(const dialect::SelectShape& shape)
{
    table = shape.table;
    tableSql = dialect::quoteIdent(shape.table);
    rowidSql = tableSql + QStringLiteral(".rowid");
    const QString& t = tableSql;
    fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid=?").arg(shape.columns, t);
    fetchStmt = prepare(fetchSql);
    fetchParam = sqlite3_bind_parameter_count(fetchStmt.get());
    setFieldsFrom(fetchStmt.get(), 0);
    writable = true;
    if (resumable(shape.tail)) return;
    // The order may name a column alias: then the keys are read with the whole select list.
    keySql = QStringLiteral("SELECT ") + rowidSql + QStringLiteral(" FROM ") + t + shape.tail;
    try {
        prepare(keySql);
    } catch (const DbError&) {
        keySql =
            QStringLiteral("SELECT ") + rowidSql + u',' + shape.columns + QStringLiteral(" FROM ") + t + shape.tail;
        prepare(keySql);
    }
    startKeyset();
}

// Sets up reads that start again after the last key read, when the tail is a
// condition and an ordering of terms a condition can compare.
bool KeysetCursor::resumable(const QString& shapeTail)
{
    dialect::OrderedTail tail;
    if (!dialect::splitOrder(shapeTail, &tail)) return false;
    for (const dialect::OrderTerm& term : tail.terms) {
        // An ordinal names a column of the select list, which a condition cannot.
        bool number = false;
        term.expr.toInt(&number);
        if (number) return false;
    }
    for (const dialect::OrderTerm& term : tail.terms)
        order.push_back({term.expr, term.desc, term.nulls, term.nullsFirst(), notNullColumn(term.expr)});
    // Ties broken by the row id, so that the reversed order is exactly the reverse.
    order.push_back({rowidSql, false, QString(), true, true});
    where = tail.where;
    const QString boundParam = u'?' + QString::number(params.size() + 1);
    QStringList values;
    for (const OrderColumn& c : order) values << c.expr;
    placeSql = QStringLiteral("SELECT ") + values.join(u',') + QStringLiteral(" FROM ") + tableSql +
               QStringLiteral(" WHERE ") + rowidSql + u'=' + boundParam;
    // The rows at the opening: all of them less those added since.
    const QString cond = where.isEmpty() ? QString() : u'(' + where + u')';
    countSql = QStringLiteral("SELECT (SELECT count(*) FROM ") + tableSql +
               (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond) +
               QStringLiteral(")-(SELECT count(*) FROM ") + tableSql + QStringLiteral(" WHERE ") +
               (cond.isEmpty() ? QString() : cond + QStringLiteral(" AND ")) + rowidSql + u'>' + boundParam + u')';
    ordered = true;
    try {
        startKeyset();
        keyStatement(front, back, false);
        prepare(placeSql);
        prepare(countSql);
        return true;
    } catch (const DbError&) {
        // Terms a condition cannot hold.
        ordered = false;
        order.clear();
        where.clear();
        return false;
    }
}

void KeysetCursor::resume(const RowRenumbering& rows)
{
    fetchStmt = prepare(fetchSql);
    if (rows.isStable(table)) return;
    // Rows no longer there get ids no row has, and count as deleted.
    std::unordered_map<qint64, qint64> gone;
    auto renumber = [&](qint64 id) {
        if (const auto n = rows.map(table, id)) return *n;
        const auto it = gone.emplace(id, nextGone).first;
        if (it->second == nextGone) ++nextGone;
        return it->second;
    };
    KeyStore renumbered;
    for (size_t i = 0; i < keys().size(); ++i) renumbered.push_back(renumber(keys()[i]));
    front.keys = std::move(renumbered);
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
    const long n = long(keys().size());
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
        const qint64 id = keys()[size_t(p)];
        if (!ids.count(id) || deleted.count(id)) continue;
        if (fetchRowid(id)) {
            moveTo(p);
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
    ReadTogether read(conn.get());
    auto c = std::make_unique<KeysetCursor>(conn, source, std::move(params));
    c->build(shape);
    c->start();
    return c;
}

}  // namespace vesk::db
