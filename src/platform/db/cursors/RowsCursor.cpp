#include "platform/db/cursors/Cursor.h"

#include <algorithm>
#include <limits>

namespace vesk::db {

namespace {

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
// for and a batch more (all of them when the statement has to sort), and the
// next one runs the statement again past the rows held.
class SnapshotCursor final : public RowsCursor {
public:
    using RowsCursor::RowsCursor;

    void releaseReads() override { fetchAll(); }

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
        batch = 0;
        stmt = prepare(sql);
        moveFirst();
    }

private:
    bool fetchRowAt(long i)
    {
        while (long(rows.size()) <= i && !complete) read(size_t(i) + 1);
        return long(rows.size()) > i;
    }

    void fetchAll()
    {
        while (!complete) read(std::numeric_limits<size_t>::max());
        counted = true;
    }

    // Reads until `want` rows are held (a batch more after the first read),
    // then lets the statement go.
    void read(size_t want)
    {
        if (!stmt) stmt = prepare(sql);
        sqlite3_stmt* s = stmt.get();
        struct ReadScope {
            sqlite3_stmt* s;
            ~ReadScope() { sqlite3_reset(s); }
        } scope{s};
        sqlite3_stmt_status(s, SQLITE_STMTSTATUS_SORT, 1);
        for (size_t skipped = 0; skipped < rows.size(); ++skipped) {
            if (step(s) != SQLITE_ROW) {
                complete = true;
                return;
            }
        }
        size_t limit = std::max(want - std::min(want, rows.size()), batch);
        for (size_t n = 0; n < limit; ++n) {
            if (step(s) != SQLITE_ROW) {
                complete = true;
                return;
            }
            std::vector<QVariant> current = std::move(row);  // reading ahead keeps the current row
            readRow(s, 0);
            rows.push_back(std::move(row));
            row = std::move(current);
            // A sorted statement has done the work of reading every row.
            if (n == 0 && sqlite3_stmt_status(s, SQLITE_STMTSTATUS_SORT, 0) > 0)
                limit = std::numeric_limits<size_t>::max();
        }
        batch = batch == 0 ? 64 : std::min(batch * 2, size_t(1) << 16);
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
    long reached = -1;     // the furthest position moved to
    bool counted = false;  // every row read on purpose
    size_t batch = 0;      // rows read beyond those asked for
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
                                           const QString& source, const QString& translated, QVariantList params)
{
    ReadTogether read(conn.get());
    auto c = std::make_unique<SnapshotCursor>(conn, type, source, translated, std::move(params));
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
