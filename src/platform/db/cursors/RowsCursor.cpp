#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"
#include "platform/db/cursors/Resume.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace vesk::db {

// How a snapshot over one table reads: kept by the statement's text, as long
// as the connection's statements are of the same generation.
struct SnapshotPlan {
    quint64 generation = 0;
    bool keyed = false;
    bool plainFirst = false;
    ResumableOrder order;
    QString head;
};

namespace {

constexpr int kKeptPlans = 64;

// The rows of a statement, read-only; the base of the two kinds below.
class RowsCursor : public Cursor {
public:
    RowsCursor(const std::shared_ptr<Connection>& c, RecordsetType type, const QString& source,
               const QString& translated, QVariantList values)
        : Cursor(c, type, source), sql(translated)
    {
        params = std::move(values);
        stmt = prepare(sql);
        setFieldsFrom(stmt.get(), 0);
    }

    // The reads are finished (releaseReads) before the file closes.
    void suspend(RowRenumbering&) override { dropStatements(); }
    void resume(const RowRenumbering&) override {}

protected:
    void dropStatements() override
    {
        Cursor::dropStatements();
        stmt.reset();
    }

    QString sql;
    Stmt stmt;
    bool complete = false;  // the statement ran to its end
};

// A snapshot: the rows are kept as they are read; the bookmark is the position.
// No read of the file stays open between calls: each read takes the rows asked
// for and a batch more (all of them when the statement has to sort). Over one
// table, the next read starts after the ordering values and row id of the last
// row read (without an ordering, the first read runs as the statement stands
// and the next ones go by row id, skipping the rows it held); rows added after
// the first read wait for Requery, and a row another program moved between two
// reads is held once, as in a dynaset. Any other statement is read whole at once.
class SnapshotCursor final : public RowsCursor {
public:
    SnapshotCursor(const std::shared_ptr<Connection>& c, RecordsetType type, const QString& source,
                   const QString& translated, const dialect::SelectShape& shape, QVariantList values)
        : RowsCursor(c, type, source, translated, std::move(values))
    {
        if (shape.singleTable) keyed = planned(translated, shape);
        if (keyed) stmt.reset();
    }

    void releaseReads() override
    {
        if (!complete) {
            ReadTogether read(conn.get());
            fetchAll();
        }
        counted = true;
    }

protected:
    void first() override
    {
        if (!go(0)) setNoCurrent(true, true);
    }

    void last() override
    {
        fetchAll();
        if (!go(long(rows.size()) - 1)) setNoCurrent(true, true);
    }

    void next() override
    {
        if (!go(pos + 1)) {
            counted = complete;
            setNoCurrent(false, true);
            pos = long(rows.size());
        }
    }

    void previous() override
    {
        if (!go(pos - 1)) {
            setNoCurrent(true, false);
            pos = -1;
        }
    }

    Bookmark currentBookmark() const override { return pos; }
    bool goTo(Bookmark b) override { return go(long(b)); }
    // Rows seen so far: all of them once read to the end on purpose, else up
    // to the furthest reached (rows read ahead do not count).
    long rowCount() override { return counted ? long(rows.size()) : reached + 1; }

    long positions() override
    {
        fetchAll();
        return long(rows.size());
    }

    void reread() override
    {
        rows.clear();
        complete = counted = false;
        reached = -1;
        batch = kFirstBatch;
        last_.clear();
        ids.clear();
        idsHeld = false;
        rowids.clear();
        marks = ReadMarks();
        if (!keyed) stmt = prepare(sql);
        moveFirst();
    }

private:
    // The first read takes just the rows asked for (a look at the first row
    // costs what the statement does); the reads after it a batch more.
    static constexpr size_t kFirstBatch = 0;
    static constexpr size_t kSecondBatch = 64;
    static constexpr size_t kAll = std::numeric_limits<size_t>::max();

    bool fetchRowAt(long i)
    {
        while (long(rows.size()) <= i && !complete) read(size_t(i) + 1);
        return long(rows.size()) > i;
    }

    void fetchAll()
    {
        while (!complete) read(kAll);
        counted = true;
    }

    // Reads until `want` rows are held (a batch more after the first read),
    // then lets the statement go.
    void read(size_t want)
    {
        if (!keyed) return readWhole();
        size_t limit = std::max(want - std::min(want, rows.size()), batch);
        if (marks.version) marks.noteVersion(*conn);
        // Without an ordering of its own the first read runs as the statement
        // stands, so that a look at its first rows costs what the statement
        // does; the reads after it go by row id and skip the rows it held.
        const bool plain = plainFirst && rows.empty();
        Stmt& st = keyedStatement(true, !plain);
        ReadScope scope{st.get()};
        sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 1);
        for (size_t n = 0;;) {
            if (n >= limit) {
                if (plain) {
                    holdIds();
                } else {
                    last_.take(st.get(), int(fields.size()));  // where the next read starts
                }
                break;
            }
            if (step(st.get()) != SQLITE_ROW) {
                complete = true;
                break;
            }
            if (!keep(st.get())) continue;
            // A sorted statement has done the work of reading every row.
            if (++n == 1 && sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_SORT, 0) > 0) limit = kAll;
        }
        batch = batch == kFirstBatch ? kSecondBatch : std::min(batch * 2, size_t(1) << 16);
        if (!complete) {
            // More reads to come: what they compare with, taken in this read.
            if (!marks.version) marks.noteVersion(*conn);
            if (!marks.bound) marks.takeBound(*conn, order);
        } else if (marks.disturbed) {
            findMissed();
        }
    }

    void readWhole()
    {
        if (!stmt) stmt = prepare(sql);
        ReadScope scope{stmt.get()};
        while (step(stmt.get()) == SQLITE_ROW) keep(stmt.get(), false);
        complete = true;
    }

    // The row the statement stands on, unless it was read before (only after
    // another program's writes can it be); false then.
    bool keep(sqlite3_stmt* s, bool byId = true)
    {
        if (byId) {
            const qint64 id = sqlite3_column_int64(s, sqlite3_column_count(s) - 1);
            if (marks.disturbed) holdIds();
            if (idsHeld && !ids.insert(id)) return false;
            rowids.push_back(id);
        }
        std::vector<QVariant> current = std::move(row);  // reading ahead keeps the current row
        readRow(s, 0);
        rows.push_back(std::move(row));
        row = std::move(current);
        return true;
    }

    // From now on a row met again is known by its row id.
    void holdIds()
    {
        if (idsHeld) return;
        for (qint64 held : rowids) ids.insert(held);
        idsHeld = true;
    }

    // The statement of the next read (from where the last one stopped when
    // resuming; in no order but the plan's unless ordered), bound.
    Stmt& keyedStatement(bool resuming, bool ordered = true)
    {
        const int boundParam = int(params.size()) + 1;
        QString text = head;
        if (resuming && !last_.empty()) text += QStringLiteral(" AND ") + order.after(last_, false, boundParam + 1);
        if (ordered) text += QStringLiteral(" ORDER BY ") + order.orderText(false);
        Stmt& st = cached(text);
        bindParams(st.get(), params);
        sqlite3_bind_int64(st.get(), boundParam, marks.bound.value_or(std::numeric_limits<qint64>::max()));
        if (resuming)
            for (int i = 0; i < order.size() && !last_.empty(); ++i)
                sqlite3_bind_value(st.get(), boundParam + 1 + i, last_[size_t(i)]);
        return st;
    }

    // Rows of the statement that no read met: another program moved them
    // behind the point a read started from. They come last.
    void findMissed()
    {
        Stmt& st = keyedStatement(false);
        ReadScope scope{st.get()};
        while (step(st.get()) == SQLITE_ROW) keep(st.get());
        marks.disturbed = false;
    }

    // What an earlier opening of the same text learned, else resumable().
    bool planned(const QString& translated, const dialect::SelectShape& shape)
    {
        auto& plans = conn->snapshotPlans;
        std::shared_ptr<const SnapshotPlan> plan = plans.value(translated);
        if (!plan || plan->generation != conn->statements->generation()) {
            auto made = std::make_shared<SnapshotPlan>();
            made->generation = conn->statements->generation();
            made->keyed = resumable(shape);
            made->plainFirst = plainFirst;
            made->order = order;
            made->head = head;
            if (plans.size() >= kKeptPlans) plans.clear();
            plans.insert(translated, made);
            return made->keyed;
        }
        if (plan->keyed) {
            plainFirst = plan->plainFirst;
            order = plan->order;
            head = plan->head;
        }
        return plan->keyed;
    }

    // Reads over one table that start again from the last row read: its
    // ordering values and row id follow the fields.
    bool resumable(const dialect::SelectShape& shape)
    {
        plainFirst = !order.build(db(), shape.table, shape.tail);  // no ordering of its own
        if (plainFirst && !order.build(db(), shape.table,
                                       shape.tail + QStringLiteral(" ORDER BY ") + dialect::quoteIdent(shape.table) +
                                           QStringLiteral(".rowid")))
            return false;
        head = QStringLiteral("SELECT ") + shape.columns + u',' + order.terms() + QStringLiteral(" FROM ") +
               order.tableSql() + order.whereUpTo(int(params.size()) + 1);
        try {
            keyedStatement(false, !plainFirst);  // the first read's statement
            return true;
        } catch (const DbError&) {
            return false;  // terms a condition cannot hold
        }
    }

    bool go(long p)
    {
        if (p < 0 || !fetchRowAt(p)) return false;
        row = rows[p];
        pos = p;
        reached = std::max(reached, p);
        hasCurrent = true;
        bofFlag = eofFlag = false;
        return true;
    }

    std::vector<std::vector<QVariant>> rows;
    long pos = -1;
    long reached = -1;           // the furthest position moved to
    bool counted = false;        // every row read on purpose
    size_t batch = kFirstBatch;  // rows read beyond those asked for
    // Reads over one table.
    bool keyed = false;
    ResumableOrder order;
    QString head;  // the statement up to its ordering, without a place to start from
    RowPlace last_;
    std::vector<qint64> rowids;  // of the rows held
    IdSet ids;                   // the same, when reads may meet a row again
    bool idsHeld = false;
    bool plainFirst = false;  // the statement has no ordering of its own
    ReadMarks marks;
};

// Rows read once, front to back, none kept. A writer makes it drop its
// statement; the next move runs it again and skips the rows already read.
class ForwardCursor final : public RowsCursor {
public:
    ForwardCursor(const std::shared_ptr<Connection>& c, const QString& source, const QString& translated,
                  QVariantList values)
        : RowsCursor(c, RecordsetType::ForwardOnly, source, translated, std::move(values))
    {
    }

    void releaseReads() override { stmt.reset(); }

protected:
    void first() override
    {
        if (consumed > 0) throw notSupported();
        next();
        if (!hasCurrent) setNoCurrent(true, true);
    }

    void last() override { throw notSupported(); }

    void next() override
    {
        if (!stmt && !complete) {
            stmt = prepare(sql);
            for (long i = 0; i < consumed; ++i)
                if (step(stmt.get()) != SQLITE_ROW) break;
        }
        if (stmt && step(stmt.get()) == SQLITE_ROW) {
            readRow(stmt.get(), 0);
            ++consumed;
            hasCurrent = true;
            bofFlag = eofFlag = false;
        } else {
            stmt.reset();
            complete = true;
            setNoCurrent(false, true);
        }
    }

    void previous() override { throw notSupported(); }
    // Forward-only rows have no positions.
    Bookmark currentBookmark() const override { return -1; }
    bool goTo(Bookmark) override { throw notSupported(); }
    long rowCount() override { return consumed; }
    void reread() override { throw notSupported(); }

private:
    long consumed = 0;  // rows read from the statement so far
};

}  // namespace

std::unique_ptr<Cursor> openSnapshotCursor(const std::shared_ptr<Connection>& conn, RecordsetType type,
                                           const QString& source, const QString& translated,
                                           const dialect::SelectShape& shape, QVariantList params)
{
    ReadTogether read(conn.get());
    auto c = std::make_unique<SnapshotCursor>(conn, type, source, translated, shape, std::move(params));
    c->start();
    return c;
}

std::unique_ptr<Cursor> openForwardCursor(const std::shared_ptr<Connection>& conn, const QString& source,
                                          const QString& translated, QVariantList params)
{
    auto c = std::make_unique<ForwardCursor>(conn, source, translated, std::move(params));
    c->start();
    return c;
}

}  // namespace vesk::db
