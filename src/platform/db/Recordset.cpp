#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vesk::db {

namespace {

DbError noCurrent() { return DbError(err::NoCurrentRecord, QStringLiteral("No current record.")); }
DbError invalidObject() { return DbError(err::InvalidObject, QStringLiteral("Object invalid or no longer set.")); }
DbError notSupported() { return DbError(err::InvalidOperation, QStringLiteral("Operation is not supported for this type of object.")); }
DbError readOnly() { return DbError(err::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only.")); }

QString rtrimmed(const QString& s)
{
    int end = s.size();
    while (end > 0 && s[end - 1] == u' ') --end;
    return s.left(end);
}

QString q(const QString& ident) { return dialect::quoteIdent(ident); }

}  // namespace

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

// How the rows of a record set are kept.
enum class Mode { Table, Keyset, Rows };

struct Recordset::Impl : RecordsetLink {
    std::shared_ptr<Connection> conn;
    RecordsetType type;
    Mode mode;
    QString source;
    bool open = true;

    // Fields.
    QStringList fields;
    std::vector<ColType> types;
    std::vector<QString> origin;  // table column behind each field ("" = not writable)
    QString table;
    bool writable = false;

    // Position.
    bool bofFlag = true, eofFlag = true;
    bool hasCurrent = false;
    bool currentDeleted = false;
    std::vector<QVariant> row;
    qint64 rowid = 0;
    Bookmark lastMod = -1;

    // Editing.
    EditMode edit = EditMode::None;
    std::vector<QVariant> buffer;
    std::vector<bool> changed;

    // Table mode.
    QString indexName;
    QStringList indexCols;
    std::vector<int> indexPos;  // field position of each index column
    std::vector<QVariant> curKey;
    bool noMatchFlag = false;
    std::map<QString, Stmt> cache;

    // Keyset mode. Keys are read from the front as needed; MoveLast reads them
    // from the back instead (backSql, the ordering reversed), with the row count
    // from countSql, until the two ends meet.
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

    // Values of the statement's text (see dialect::translate).
    QVariantList params;

    // Rows mode (and forward-only).
    QString rowsSql;
    Stmt rowsStmt;
    bool rowsComplete = false;
    long rowsConsumed = 0;  // forward-only: rows read from the statement so far
    std::vector<std::vector<QVariant>> rows;

    ~Impl() override { detach(); }

    void detach()
    {
        if (conn) conn->links.erase(this);
        cache.clear();
        keyStmt.reset();
        backStmt.reset();
        fetchStmt.reset();
        rowsStmt.reset();
    }

    void connectionClosing() override
    {
        cache.clear();
        keyStmt.reset();
        backStmt.reset();
        fetchStmt.reset();
        rowsStmt.reset();
        open = false;
        conn.reset();
    }

    void dropStatements()
    {
        cache.clear();
        keyStmt.reset();
        backStmt.reset();
        fetchStmt.reset();
        rowsStmt.reset();
    }

    // The reads are finished (releaseReads) when the file closes: keysets
    // hold every key, snapshots every row, forward-only sets run again.
    void suspend(RowRenumbering& rows) override
    {
        dropStatements();
        if (mode == Mode::Keyset && !rows.stable(table)) {
            for (size_t i = 0; i < keys.size(); ++i) rows.need(table, keys[i]);
        } else if (mode == Mode::Table && !rows.stable(table)) {
            if (hasCurrent || edit == EditMode::Edit) rows.need(table, rowid);
            if (lastMod >= 0) rows.need(table, lastMod);
        }
    }

    void resume(const RowRenumbering& rows) override
    {
        if (mode == Mode::Keyset) {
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
        } else if (mode == Mode::Table && !rows.isStable(table)) {
            if (hasCurrent || edit == EditMode::Edit) {
                if (const auto n = rows.map(table, rowid)) {
                    rowid = *n;
                } else {
                    hasCurrent = false;
                    currentDeleted = true;
                    if (edit == EditMode::Edit) leaveEdit();
                }
            }
            if (lastMod >= 0) lastMod = rows.map(table, lastMod).value_or(-1);
        }
    }

    void releaseReads() override
    {
        if (mode == Mode::Keyset && !keysComplete) fetchAllKeys();
        if (mode == Mode::Rows && rowsStmt) {
            if (type == RecordsetType::ForwardOnly) rowsStmt.reset();  // re-run and skip on the next move
            else fetchAllRows();
        }
    }

    void requireOpen() const
    {
        if (!open || !conn || !conn->db) throw invalidObject();
    }

    sqlite3* db() const { return conn->db; }

    // A statement of the connection's cache with the values of the text bound.
    Stmt prepare(const QString& sql)
    {
        Stmt st(*conn, sql);
        bindParams(st.get(), params);
        return st;
    }

    Stmt& cached(const QString& sql)
    {
        auto it = cache.find(sql);
        if (it == cache.end()) it = cache.emplace(sql, Stmt(*conn, sql)).first;
        sqlite3_reset(it->second.get());
        sqlite3_clear_bindings(it->second.get());
        return it->second;
    }

    int step(sqlite3_stmt* s)
    {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const DbError e = conn->error(rc);
            sqlite3_reset(s);
            throw e;
        }
        return rc;
    }

    void setFieldsFrom(sqlite3_stmt* s, int first)
    {
        fields.clear();
        types.clear();
        origin.clear();
        const int n = sqlite3_column_count(s);
        for (int i = first; i < n; ++i) {
            fields << QString::fromUtf8(sqlite3_column_name(s, i));
            types.push_back(colTypeOf(sqlite3_column_decltype(s, i)));
            const char* tbl = sqlite3_column_table_name(s, i);
            const char* col = sqlite3_column_origin_name(s, i);
            const bool mine = tbl && col && QString::fromUtf8(tbl).compare(table, Qt::CaseInsensitive) == 0;
            origin.push_back(mine ? QString::fromUtf8(col) : QString());
        }
    }

    int fieldIndex(const QString& name) const
    {
        QString n = name;
        if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(n, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    int requireField(const QString& name) const
    {
        const int i = fieldIndex(name);
        if (i < 0) throw DbError(err::FieldNotFound, QStringLiteral("Item not found in this collection."));
        return i;
    }

    void readRow(sqlite3_stmt* s, int first)
    {
        row.resize(fields.size());
        for (int i = 0; i < fields.size(); ++i) row[i] = readColumn(s, first + i, types[i]);
    }

    void setNoCurrent(bool bof, bool eof)
    {
        hasCurrent = false;
        currentDeleted = false;
        bofFlag = bof;
        eofFlag = eof;
    }

    void leaveEdit()
    {
        edit = EditMode::None;
        buffer.clear();
        changed.clear();
    }

    // ---- table mode ----

    QString orderBy(bool desc) const
    {
        QStringList parts;
        for (const QString& c : indexCols) parts << q(c) + (desc ? QLatin1String(" DESC") : QLatin1String(""));
        parts << (desc ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        return parts.join(u',');
    }

    QString selectAll() const { return QStringLiteral("SELECT rowid,* FROM %1 ").arg(q(table)); }

    bool loadTableRow(Stmt& st)
    {
        if (step(st.get()) != SQLITE_ROW) {
            sqlite3_reset(st.get());
            return false;
        }
        rowid = sqlite3_column_int64(st.get(), 0);
        readRow(st.get(), 1);
        sqlite3_reset(st.get());
        curKey.clear();
        for (int p : indexPos) curKey.push_back(row[p]);
        hasCurrent = true;
        currentDeleted = false;
        bofFlag = eofFlag = false;
        return true;
    }

    // Row after (or before) the current key in index order.
    void tableStep(bool forward)
    {
        QStringList cols;
        QStringList marks;
        for (const QString& c : indexCols) {
            cols << q(c);
            marks << QStringLiteral("?");
        }
        cols << QStringLiteral("rowid");
        marks << QStringLiteral("?");
        const QString sql = selectAll() +
                            QStringLiteral("WHERE (%1) %2 (%3) ORDER BY %4 LIMIT 1")
                                .arg(cols.join(u','), forward ? QStringLiteral(">") : QStringLiteral("<"),
                                     marks.join(u','), orderBy(!forward));
        Stmt& st = cached(sql);
        int i = 1;
        for (size_t k = 0; k < curKey.size(); ++k) bindValue(st.get(), i++, curKey[k], types[indexPos[k]]);
        sqlite3_bind_int64(st.get(), i, rowid);
        if (!loadTableRow(st)) setNoCurrent(!forward, forward);
    }

    void tableEdge(bool first)
    {
        Stmt& st = cached(selectAll() + QStringLiteral("ORDER BY %1 LIMIT 1").arg(orderBy(!first)));
        if (!loadTableRow(st)) setNoCurrent(true, true);
    }

    bool tableLoadRowid(qint64 id)
    {
        Stmt& st = cached(selectAll() + QStringLiteral("WHERE rowid=?"));
        sqlite3_bind_int64(st.get(), 1, id);
        return loadTableRow(st);
    }

    // ---- keyset mode ----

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

    qint64 keyAt(long p) const
    {
        return p < long(keys.size()) ? keys[size_t(p)] : backKeys[size_t(total - 1 - p)];
    }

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
    bool keysetSeekFrom(long p, int dir)
    {
        for (; p >= 0; p += dir) {
            if (!haveKey(p)) break;
            const qint64 id = keyAt(p);
            if (deleted.count(id)) continue;
            if (fetchRowid(id)) {
                pos = p;
                hasCurrent = true;
                currentDeleted = false;
                bofFlag = eofFlag = false;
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

    // ---- rows mode ----

    bool fetchRowAt(long i)
    {
        while (long(rows.size()) <= i && rowsStmt) {
            if (step(rowsStmt.get()) == SQLITE_ROW) {
                std::vector<QVariant> current = std::move(row);  // reading ahead keeps the current row
                readRow(rowsStmt.get(), 0);
                rows.push_back(std::move(row));
                row = std::move(current);
            } else {
                rowsStmt.reset();
                rowsComplete = true;
            }
        }
        return long(rows.size()) > i;
    }

    void fetchAllRows()
    {
        while (rowsStmt) fetchRowAt(long(rows.size()));
    }

    bool rowsGo(long p)
    {
        if (p < 0 || !fetchRowAt(p)) return false;
        row = rows[p];
        pos = p;
        hasCurrent = true;
        bofFlag = eofFlag = false;
        return true;
    }

    void forwardNext()
    {
        if (!rowsStmt && !rowsComplete) {  // released for a writer: run again, skip what was read
            rowsStmt = prepare(rowsSql);
            for (long i = 0; i < rowsConsumed; ++i)
                if (step(rowsStmt.get()) != SQLITE_ROW) break;
        }
        if (rowsStmt && step(rowsStmt.get()) == SQLITE_ROW) {
            readRow(rowsStmt.get(), 0);
            ++rowsConsumed;
            hasCurrent = true;
            bofFlag = eofFlag = false;
        } else {
            rowsStmt.reset();
            rowsComplete = true;
            setNoCurrent(false, true);
        }
    }

    // ---- shared ----

    void moveFirst()
    {
        requireOpen();
        leaveEdit();
        switch (mode) {
        case Mode::Table: tableEdge(true); break;
        case Mode::Keyset:
            if (!keysetSeekFrom(0, 1)) setNoCurrent(true, true);
            break;
        case Mode::Rows:
            if (type == RecordsetType::ForwardOnly) {
                if (rowsConsumed > 0) throw notSupported();
                forwardNext();
                if (!hasCurrent) setNoCurrent(true, true);
            } else if (!rowsGo(0)) {
                setNoCurrent(true, true);
            }
            break;
        }
    }

    void moveLast()
    {
        requireOpen();
        leaveEdit();
        switch (mode) {
        case Mode::Table: tableEdge(false); break;
        case Mode::Keyset: {
            startFromBack();
            if (!keysComplete && total < 0) fetchAllKeys();
            const long last = keysComplete ? long(keys.size()) - 1 : total - 1;
            if (!keysetSeekFrom(last, -1)) setNoCurrent(true, true);
            break;
        }
        case Mode::Rows:
            if (type == RecordsetType::ForwardOnly) throw notSupported();
            fetchAllRows();
            if (!rowsGo(long(rows.size()) - 1)) setNoCurrent(true, true);
            break;
        }
    }

    void moveNext()
    {
        requireOpen();
        if (eofFlag) throw noCurrent();
        leaveEdit();
        if (bofFlag) {
            moveFirst();
            return;
        }
        switch (mode) {
        case Mode::Table: tableStep(true); break;
        case Mode::Keyset:
            if (!keysetSeekFrom(pos + 1, 1)) {
                setNoCurrent(false, true);
                pos = keysComplete ? long(keys.size()) : total;
            }
            break;
        case Mode::Rows:
            if (type == RecordsetType::ForwardOnly) {
                forwardNext();
            } else if (!rowsGo(pos + 1)) {
                setNoCurrent(false, true);
                pos = long(rows.size());
            }
            break;
        }
    }

    void movePrevious()
    {
        requireOpen();
        if (bofFlag) throw noCurrent();
        if (type == RecordsetType::ForwardOnly) throw notSupported();
        leaveEdit();
        if (eofFlag) {
            moveLast();
            return;
        }
        switch (mode) {
        case Mode::Table: tableStep(false); break;
        case Mode::Keyset:
            if (!keysetSeekFrom(pos - 1, -1)) {
                setNoCurrent(true, false);
                pos = -1;
            }
            break;
        case Mode::Rows:
            if (!rowsGo(pos - 1)) {
                setNoCurrent(true, false);
                pos = -1;
            }
            break;
        }
    }

    Bookmark bookmark() const
    {
        if (!hasCurrent && !currentDeleted) throw noCurrent();
        return mode == Mode::Table ? rowid : pos;
    }

    void setBookmark(Bookmark b)
    {
        requireOpen();
        leaveEdit();
        bool ok = false;
        switch (mode) {
        case Mode::Table: ok = tableLoadRowid(b); break;
        case Mode::Keyset:
            ok = b >= 0 && haveKey(long(b)) && !deleted.count(keyAt(long(b))) && fetchRowid(keyAt(long(b)));
            if (ok) {
                pos = long(b);
                hasCurrent = true;
                currentDeleted = false;
                bofFlag = eofFlag = false;
            }
            break;
        case Mode::Rows:
            if (type == RecordsetType::ForwardOnly) throw notSupported();
            ok = rowsGo(long(b));
            break;
        }
        if (!ok) throw DbError(err::InvalidBookmark, QStringLiteral("Not a valid bookmark."));
    }

    long recordCount()
    {
        requireOpen();
        switch (mode) {
        case Mode::Table: {
            Stmt& st = cached(QStringLiteral("SELECT count(*) FROM %1").arg(q(table)));
            step(st.get());
            const long n = long(sqlite3_column_int64(st.get(), 0));
            sqlite3_reset(st.get());
            return n;
        }
        case Mode::Keyset: {
            long seen = total >= 0 ? total : long(keys.size());
            if (!keysComplete && hasCurrent) seen = std::max(seen, pos + 1);
            return seen - long(deleted.size());
        }
        case Mode::Rows:
            return type == RecordsetType::ForwardOnly ? rowsConsumed : long(rows.size());
        }
        return 0;
    }

    QVariant value(int i) const
    {
        if (i < 0 || i >= fields.size()) throw DbError(err::FieldNotFound, QStringLiteral("Item not found in this collection."));
        if (edit != EditMode::None) return buffer[i];
        if (currentDeleted) throw DbError(err::RecordDeleted, QStringLiteral("Record is deleted."));
        if (!hasCurrent) throw noCurrent();
        return row[i];
    }

    void requireWritable() const
    {
        if (!writable) throw readOnly();
    }

    void addNew()
    {
        requireOpen();
        requireWritable();
        edit = EditMode::AddNew;
        buffer.assign(fields.size(), QVariant());
        changed.assign(fields.size(), false);
    }

    void beginEdit()
    {
        requireOpen();
        requireWritable();
        if (currentDeleted) throw DbError(err::RecordDeleted, QStringLiteral("Record is deleted."));
        if (!hasCurrent) throw noCurrent();
        edit = EditMode::Edit;
        buffer = row;
        changed.assign(fields.size(), false);
    }

    void setValue(const QString& name, const QVariant& v)
    {
        if (edit == EditMode::None)
            throw DbError(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        const int i = requireField(name);
        if (origin[i].isEmpty()) throw DbError(err::FieldNotUpdatable, QStringLiteral("Field can't be updated."));
        buffer[i] = v;
        changed[i] = true;
    }

    void update()
    {
        requireOpen();
        if (edit == EditMode::None)
            throw DbError(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        QStringList cols;
        std::vector<int> idx;
        for (int i = 0; i < fields.size(); ++i)
            if (changed[i]) {
                cols << q(origin[i]);
                idx.push_back(i);
            }
        conn->releaseReads();
        if (edit == EditMode::AddNew) {
            QString sql;
            if (cols.isEmpty()) {
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(table));
            } else {
                QStringList marks;
                for (int k = 0; k < cols.size(); ++k) marks << QStringLiteral("?");
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(table), cols.join(u','), marks.join(u','));
            }
            Stmt& st = cached(sql);
            for (size_t k = 0; k < idx.size(); ++k) bindValue(st.get(), int(k) + 1, buffer[idx[k]], types[idx[k]]);
            step(st.get());
            sqlite3_reset(st.get());
            const qint64 id = sqlite3_last_insert_rowid(db());
            if (mode == Mode::Keyset) {
                fetchAllKeys();
                keys.push_back(id);
                lastMod = long(keys.size()) - 1;
            } else {
                lastMod = id;
            }
        } else {
            if (!cols.isEmpty()) {
                QStringList sets;
                for (const QString& c : cols) sets << c + QStringLiteral("=?");
                Stmt& st = cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(q(table), sets.join(u',')));
                for (size_t k = 0; k < idx.size(); ++k) bindValue(st.get(), int(k) + 1, buffer[idx[k]], types[idx[k]]);
                sqlite3_bind_int64(st.get(), int(idx.size()) + 1, rowid);
                step(st.get());
                sqlite3_reset(st.get());
                if (sqlite3_changes(db()) == 0) throw DbError(err::RecordDeleted, QStringLiteral("Record is deleted."));
            }
            lastMod = mode == Mode::Table ? rowid : pos;
            if (mode == Mode::Table) tableLoadRowid(rowid);
            else fetchRowid(rowid);
        }
        leaveEdit();
    }

    void deleteRecord()
    {
        requireOpen();
        requireWritable();
        if (currentDeleted) throw DbError(err::RecordDeleted, QStringLiteral("Record is deleted."));
        if (!hasCurrent) throw noCurrent();
        leaveEdit();
        conn->releaseReads();
        Stmt& st = cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(q(table)));
        sqlite3_bind_int64(st.get(), 1, rowid);
        step(st.get());
        sqlite3_reset(st.get());
        const bool gone = sqlite3_changes(db()) == 0;
        if (mode == Mode::Keyset) deleted.insert(rowid);
        if (gone) {
            hasCurrent = false;
            currentDeleted = true;
            throw DbError(err::RecordDeleted, QStringLiteral("Record is deleted."));
        }
        hasCurrent = false;
        currentDeleted = true;
    }

    void setIndex(const QString& name)
    {
        requireOpen();
        if (mode != Mode::Table) throw notSupported();
        QStringList cols;
        if (!name.isEmpty()) {
            Database* none = nullptr;
            Q_UNUSED(none);
            Stmt st(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name=? COLLATE NOCASE"));
            const QByteArray u = (table + u'.' + name).toUtf8();
            sqlite3_bind_text(st.get(), 1, u.constData(), u.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(st.get()) == SQLITE_ROW) {
                const QString real = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
                Stmt info(db(), QStringLiteral("PRAGMA index_info(%1)").arg(q(real)));
                while (sqlite3_step(info.get()) == SQLITE_ROW)
                    cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
            }
            if (cols.isEmpty())
                throw DbError(err::NotAnIndex, QStringLiteral("'%1' isn't an index in this table.").arg(name));
        }
        std::vector<int> positions;
        for (const QString& c : cols) positions.push_back(fieldIndex(c));
        indexName = name;
        indexCols = cols;
        indexPos = positions;
        cache.clear();
        if (hasCurrent) {
            curKey.clear();
            for (int p : indexPos) curKey.push_back(row[p]);
        }
    }

    void seek(const QString& op, const QVariantList& keyValues)
    {
        requireOpen();
        if (mode != Mode::Table) throw notSupported();
        if (indexCols.isEmpty()) throw DbError(err::NoCurrentIndex, QStringLiteral("Operation invalid without a current index."));
        if (keyValues.isEmpty() || keyValues.size() > indexCols.size())
            throw DbError(err::InvalidArgument, QStringLiteral("Invalid argument."));
        static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
                                        QStringLiteral("<="), QStringLiteral("<")};
        if (!ops.contains(op)) throw DbError(err::InvalidArgument, QStringLiteral("Invalid argument."));
        leaveEdit();
        const int n = int(keyValues.size());
        QStringList cols, marks;
        for (int k = 0; k < n; ++k) {
            cols << q(indexCols[k]);
            marks << QStringLiteral("?");
        }
        QString where;
        if (op == QLatin1String("=")) {
            QStringList eq;
            for (int k = 0; k < n; ++k) eq << cols[k] + QStringLiteral("=?");
            where = eq.join(QLatin1String(" AND "));
        } else {
            where = QStringLiteral("(%1) %2 (%3)").arg(cols.join(u','), op, marks.join(u','));
        }
        const bool desc = op.startsWith(u'<');
        Stmt& st = cached(selectAll() + QStringLiteral("WHERE %1 ORDER BY %2 LIMIT 1").arg(where, orderBy(desc)));
        for (int k = 0; k < n; ++k) {
            QVariant v = keyValues[k];
            const ColType t = types[indexPos[k]];
            if (v.typeId() == QMetaType::QString) {
                const QString s = rtrimmed(v.toString());
                if (t == ColType::Integer || t == ColType::Real) {
                    bool ok = false;
                    const double d = s.trimmed().toDouble(&ok);
                    v = ok ? QVariant(d) : QVariant(s);
                } else {
                    v = s;
                }
            }
            bindValue(st.get(), k + 1, v, t == ColType::DateTime ? ColType::Text : t);
        }
        noMatchFlag = !loadTableRow(st);
        if (noMatchFlag) setNoCurrent(false, false);
    }

    // Rows of the table that meet a condition, for the Find methods.
    std::unordered_set<qint64> matching(const QString& criteria)
    {
        if (mode != Mode::Keyset) throw notSupported();
        Stmt st(db(), QStringLiteral("SELECT rowid FROM %1 WHERE (%2)").arg(q(table), dialect::translate(criteria)));
        std::unordered_set<qint64> ids;
        while (step(st.get()) == SQLITE_ROW) ids.insert(sqlite3_column_int64(st.get(), 0));
        return ids;
    }

    void find(const QString& criteria, long from, int dir)
    {
        requireOpen();
        leaveEdit();
        const auto ids = matching(criteria);
        fetchAllKeys();
        for (long p = from; p >= 0 && p < long(keys.size()); p += dir) {
            const qint64 id = keys[p];
            if (!ids.count(id) || deleted.count(id)) continue;
            if (fetchRowid(id)) {
                pos = p;
                hasCurrent = true;
                currentDeleted = false;
                bofFlag = eofFlag = false;
                noMatchFlag = false;
                return;
            }
        }
        noMatchFlag = true;
    }

    void requery()
    {
        requireOpen();
        leaveEdit();
        if (mode == Mode::Table) {
            moveFirst();
        } else if (mode == Mode::Keyset) {
            startKeyset();
            moveFirst();
        } else {
            if (type == RecordsetType::ForwardOnly) throw notSupported();
            rows.clear();
            rowsComplete = false;
            rowsStmt = prepare(rowsSql);
            moveFirst();
        }
    }
};

// ---- opening ---------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Database::openTable(const QString& table)
{
    if (!conn_ || !conn_->db) throw DbError(err::InvalidObject, QStringLiteral("Object invalid or no longer set."));
    if (!hasTable(table))
        throw DbError(err::NoSuchTable, QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(table));
    auto d = std::make_unique<Recordset::Impl>();
    d->conn = conn_;
    d->type = RecordsetType::Table;
    d->mode = Mode::Table;
    d->source = table;
    {
        Stmt st(conn_->db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
        const QByteArray u = table.toUtf8();
        sqlite3_bind_text(st.get(), 1, u.constData(), u.size(), SQLITE_TRANSIENT);
        sqlite3_step(st.get());
        d->table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    {
        Stmt st(conn_->db, d->selectAll() + QStringLiteral("LIMIT 0"));
        d->setFieldsFrom(st.get(), 1);
    }
    d->writable = true;
    conn_->links.insert(d.get());
    d->moveFirst();
    return std::unique_ptr<Recordset>(new Recordset(std::move(d)));
}

namespace {

std::unique_ptr<Recordset::Impl> openQuery(const std::shared_ptr<Connection>& conn, const QString& sql, RecordsetType type)
{
    if (!conn || !conn->db) throw DbError(err::InvalidObject, QStringLiteral("Object invalid or no longer set."));
    auto d = std::make_unique<Recordset::Impl>();
    d->conn = conn;
    d->type = type;
    d->source = sql;
    const QString translated = dialect::translate(sql, {}, &d->params);
    const dialect::SelectShape shape = dialect::analyzeSelect(translated);
    // Dynasets over one table keep row ids; snapshots and everything else keep rows.
    if (shape.singleTable && type == RecordsetType::Dynaset) {
        d->mode = Mode::Keyset;
        d->table = shape.table;
        const QString t = q(shape.table);
        d->fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid=?").arg(shape.columns, t);
        d->fetchStmt = d->prepare(d->fetchSql);
        d->fetchParam = sqlite3_bind_parameter_count(d->fetchStmt.get());
        // The order may name a column alias: then the keys are read with the whole select list.
        d->keySql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + shape.tail;
        Stmt keys;
        try {
            keys = d->prepare(d->keySql);
        } catch (const DbError&) {
            d->keySql = QStringLiteral("SELECT %1.rowid,%2 FROM %1").arg(t, shape.columns) + shape.tail;
            keys = d->prepare(d->keySql);
        }
        d->setFieldsFrom(d->fetchStmt.get(), 0);
        d->writable = true;
        dialect::OrderedTail ordered;
        if (d->keySql.startsWith(QStringLiteral("SELECT %1.rowid FROM").arg(t)) &&
            dialect::splitOrder(shape.tail, t + QStringLiteral(".rowid"), &ordered)) {
            // Ties broken by the row id, so that the reversed order is exactly the reverse.
            d->keySql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + ordered.forward;
            d->backSql = QStringLiteral("SELECT %1.rowid FROM %1").arg(t) + ordered.backward;
            d->countSql = QStringLiteral("SELECT count(*) FROM %1").arg(t) + ordered.unordered;
            keys = d->prepare(d->keySql);
        }
        d->startKeyset(std::move(keys));
    } else {
        d->mode = Mode::Rows;
        d->rowsSql = translated;
        d->rowsStmt = d->prepare(translated);
        d->setFieldsFrom(d->rowsStmt.get(), 0);
        d->writable = false;
    }
    conn->links.insert(d.get());
    d->moveFirst();
    return d;
}

}  // namespace

std::unique_ptr<Recordset> Database::openDynaset(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::Dynaset)));
}

std::unique_ptr<Recordset> Database::openSnapshot(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::Snapshot)));
}

std::unique_ptr<Recordset> Database::openForwardOnly(const QString& sql)
{
    return std::unique_ptr<Recordset>(new Recordset(openQuery(conn_, sql, RecordsetType::ForwardOnly)));
}

// ---- public surface ----------------------------------------------------------

RecordsetType Recordset::type() const { return d->type; }
bool Recordset::updatable() const { return d->writable; }
QString Recordset::source() const { return d->source; }
bool Recordset::bof() const { return d->bofFlag; }
bool Recordset::eof() const { return d->eofFlag; }
void Recordset::moveFirst() { d->moveFirst(); }
void Recordset::moveLast() { d->moveLast(); }
void Recordset::moveNext() { d->moveNext(); }
void Recordset::movePrevious() { d->movePrevious(); }
long Recordset::recordCount() { return d->recordCount(); }
Bookmark Recordset::bookmark() const { return d->bookmark(); }

long Recordset::positionCount()
{
    d->requireOpen();
    switch (d->mode) {
    case Mode::Keyset: d->fetchAllKeys(); return long(d->keys.size());
    case Mode::Rows:
        if (d->type == RecordsetType::ForwardOnly) throw notSupported();
        d->fetchAllRows();
        return long(d->rows.size());
    case Mode::Table: break;
    }
    throw notSupported();
}
void Recordset::setBookmark(Bookmark b) { d->setBookmark(b); }

Bookmark Recordset::lastModified() const
{
    if (d->lastMod < 0) throw noCurrent();
    return d->lastMod;
}

int Recordset::fieldCount() const { return int(d->fields.size()); }
QString Recordset::fieldName(int i) const { return d->fields.value(i); }
int Recordset::fieldIndex(const QString& name) const { return d->fieldIndex(name); }
QVariant Recordset::value(const QString& field) const { return d->value(d->requireField(field)); }
QVariant Recordset::value(int i) const { return d->value(i); }
void Recordset::setValue(const QString& field, const QVariant& v) { d->setValue(field, v); }
void Recordset::addNew() { d->addNew(); }
void Recordset::edit() { d->beginEdit(); }
void Recordset::update() { d->update(); }

void Recordset::cancelUpdate()
{
    if (d->edit == EditMode::None)
        throw DbError(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->leaveEdit();
}

void Recordset::deleteRecord() { d->deleteRecord(); }
EditMode Recordset::editMode() const { return d->edit; }
void Recordset::setIndex(const QString& name) { d->setIndex(name); }
QString Recordset::index() const { return d->indexName; }
void Recordset::seek(const QString& op, const QVariantList& keys) { d->seek(op, keys); }
bool Recordset::noMatch() const { return d->noMatchFlag; }
void Recordset::findFirst(const QString& criteria) { d->find(criteria, 0, 1); }
void Recordset::findLast(const QString& criteria) { d->fetchAllKeys(); d->find(criteria, long(d->keys.size()) - 1, -1); }
void Recordset::findNext(const QString& criteria) { d->find(criteria, d->hasCurrent ? d->pos + 1 : 0, 1); }

void Recordset::findPrevious(const QString& criteria)
{
    d->fetchAllKeys();
    d->find(criteria, d->hasCurrent ? d->pos - 1 : long(d->keys.size()) - 1, -1);
}

void Recordset::requery() { d->requery(); }

void Recordset::close()
{
    d->detach();
    d->open = false;
}

bool Recordset::isOpen() const { return d->open && d->conn && d->conn->db; }

}  // namespace vesk::db
