/*
 * Implements what all record-set cursors share: registration with the connection, the public moves
 * and finds around each kind's virtual hooks, field lookup, and writing the edit buffer back as an
 * INSERT, an UPDATE or a DELETE by rowid. Each public move first drops any pending edit, then runs
 * the hook inside a ReadTogether. ReadTogether holds the connection's read and, when no
 * transaction is open, begins one that its destructor ends through endRead. An edit runs addNew or
 * beginEdit, then setValue, then update or cancelUpdate; only fields whose origin names a column
 * of the cursor's table can be set. A write first releases the connection's reads, then tells the
 * kind through inserted, rewritten or removed.
 */
#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"

namespace vesk::db {

DbError Cursor::noCurrent() { return DbError(err::NoCurrentRecord); }
DbError Cursor::invalidObject() { return DbError(err::InvalidObject); }
DbError Cursor::notSupported() { return DbError(err::InvalidOperation); }
DbError Cursor::readOnly() { return DbError(err::ReadOnly); }
DbError Cursor::recordDeleted() { return DbError(err::RecordDeleted); }

namespace {

DbError withoutEdit() { return DbError(err::UpdateWithoutEdit); }

}  // namespace

ReadTogether::ReadTogether(Connection* c)
{
    if (!c || !c->db) return;
    c->holdRead();
    // Inside a transaction that is already open, only the read is held; conn_ stays null, so the
    // destructor ends nothing.
    if (!sqlite3_get_autocommit(c->db)) return;
    Stmt begin(*c, QStringLiteral("BEGIN"));
    // conn_ is set only when BEGIN completes, so a failed BEGIN leaves nothing for the destructor
    // to end.
    if (sqlite3_step(begin.get()) == SQLITE_DONE) conn_ = c;
}

ReadTogether::~ReadTogether()
{
    if (conn_) conn_->endRead();
}

Cursor::Cursor(std::shared_ptr<Connection> c, RecordsetType type, QString source)
    : conn(std::move(c)), type_(type), source_(std::move(source))
{
}

// The kinds' statements are gone by now; the cache's go with the members.
Cursor::~Cursor()
{
    // Unregisters, so the connection no longer calls connectionClosing on this cursor.
    if (conn) conn->links.erase(this);
}

void Cursor::start()
{
    conn->links.insert(this);
    moveFirst();
}

void Cursor::close()
{
    // conn may already be null here after connectionClosing.
    if (conn) conn->links.erase(this);
    dropStatements();
    open = false;
}

void Cursor::connectionClosing()
{
    // The statements are dropped before the connection is let go; afterwards requireOpen throws.
    dropStatements();
    open = false;
    conn.reset();
}

void Cursor::dropStatements() { cache.clear(); }

Stmt Cursor::prepare(const QString& sql)
{
    Stmt st(*conn, sql);
    // Only this path binds params; statements from cached() start without bindings.
    bindParams(st.get(), params);
    return st;
}

Stmt& Cursor::cached(const QString& sql)
{
    auto it = cache.find(sql);
    // Each SQL text is prepared once per cursor; later calls reuse it, reset and with its bindings
    // cleared, so an earlier partial or failed run leaves nothing behind.
    if (it == cache.end()) it = cache.emplace(sql, Stmt(*conn, sql)).first;
    sqlite3_reset(it->second.get());
    sqlite3_clear_bindings(it->second.get());
    return it->second;
}

int Cursor::step(sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The error is built before the reset, and the statement is reset so it does not stay
        // mid-run.
        const DbError e = conn->error(rc);
        sqlite3_reset(s);
        throw e;
    }
    return rc;
}

void Cursor::setFieldsFrom(sqlite3_stmt* s, int first)
{
    fields.clear();
    types.clear();
    origin.clear();
    const int n = sqlite3_column_count(s);
    // Columns before first are not fields; field i is column first + i, as readRow expects.
    for (int i = first; i < n; ++i) {
        fields << QString::fromUtf8(sqlite3_column_name(s, i));
        types.push_back(colTypeOf(sqlite3_column_decltype(s, i)));
        const char* tbl = sqlite3_column_table_name(s, i);
        const char* col = sqlite3_column_origin_name(s, i);
        // Only columns of the cursor's own table, matched ignoring case, keep an origin;
        // expressions and other tables' columns get "", so setValue refuses them.
        const bool mine = tbl && col && QString::fromUtf8(tbl).compare(table, Qt::CaseInsensitive) == 0;
        origin.push_back(mine ? QString::fromUtf8(col) : QString());
    }
}

void Cursor::readRow(sqlite3_stmt* s, int first)
{
    row.resize(fields.size());
    for (int i = 0; i < fields.size(); ++i) row[i] = readColumn(s, first + i, types[i]);
}

void Cursor::leaveEdit()
{
    edit = EditMode::None;
    buffer.clear();
    changed.clear();
}

// ---- moves ----

void Cursor::moveFirst()
{
    requireOpen();
    leaveEdit();
    ReadTogether read(conn.get());
    first();
}

void Cursor::moveLast()
{
    requireOpen();
    leaveEdit();
    ReadTogether read(conn.get());
    last();
}

void Cursor::moveNext()
{
    requireOpen();
    if (eofFlag) throw noCurrent();
    leaveEdit();
    // Before the first row, moving next is the same as moving first; movePrevious after the end
    // likewise moves last.
    if (bofFlag) return moveFirst();
    ReadTogether read(conn.get());
    next();
}

void Cursor::movePrevious()
{
    requireOpen();
    if (bofFlag) throw noCurrent();
    leaveEdit();
    if (eofFlag) return moveLast();
    ReadTogether read(conn.get());
    previous();
}

long Cursor::positions() { throw notSupported(); }

Bookmark Cursor::bookmark() const
{
    // A deleted current row still has a bookmark.
    if (!hasCurrent && !currentDeleted) throw noCurrent();
    return currentBookmark();
}

void Cursor::setBookmark(Bookmark b)
{
    requireOpen();
    leaveEdit();
    ReadTogether read(conn.get());
    if (!goTo(b)) throw DbError(err::InvalidBookmark);
}

Bookmark Cursor::lastModified() const
{
    // lastMod is -1 until something sets it.
    if (lastMod < 0) throw noCurrent();
    return lastMod;
}

void Cursor::requery()
{
    requireOpen();
    leaveEdit();
    ReadTogether read(conn.get());
    reread();
}

// ---- seeking and finding ----

void Cursor::setIndex(const QString&)
{
    requireOpen();
    throw notSupported();
}

void Cursor::seek(const QString&, const QVariantList&)
{
    requireOpen();
    throw notSupported();
}

void Cursor::find(const QString& criteria, Find which)
{
    requireOpen();
    leaveEdit();
    ReadTogether read(conn.get());
    findRow(criteria, which);
}

void Cursor::findRow(const QString&, Find) { throw notSupported(); }

// ---- fields and editing ----

int Cursor::fieldIndex(const QString& name) const
{
    QString n = name;
    // "[Order Date]" is looked up as "Order Date".
    if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Cursor::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw DbError(err::FieldNotFound);
    return i;
}

QVariant Cursor::value(int i) const
{
    if (i < 0 || i >= fields.size()) throw DbError(err::FieldNotFound);
    // During an edit, reads come from the buffer, so a value set by setValue reads back before
    // update(); after addNew, fields not set read as an invalid QVariant.
    if (edit != EditMode::None) return buffer[i];
    if (currentDeleted) throw recordDeleted();
    if (!hasCurrent) throw noCurrent();
    return row[i];
}

void Cursor::addNew()
{
    requireOpen();
    conn->regainWrite();
    requireWritable();
    edit = EditMode::AddNew;
    buffer.assign(fields.size(), QVariant());
    changed.assign(fields.size(), false);
}

void Cursor::beginEdit()
{
    requireOpen();
    conn->regainWrite();
    requireWritable();
    if (currentDeleted) throw recordDeleted();
    if (!hasCurrent) throw noCurrent();
    edit = EditMode::Edit;
    buffer = row;
    changed.assign(fields.size(), false);
}

void Cursor::setValue(const QString& name, const QVariant& v)
{
    if (edit == EditMode::None) throw withoutEdit();
    const int i = requireField(name);
    if (origin[i].isEmpty()) throw DbError(err::FieldNotUpdatable);
    buffer[i] = v;
    changed[i] = true;
}

void Cursor::cancelUpdate()
{
    if (edit == EditMode::None) throw withoutEdit();
    leaveEdit();
}

void Cursor::update()
{
    requireOpen();
    if (edit == EditMode::None) throw withoutEdit();
    const QString t = dialect::quoteIdent(table);
    QStringList cols;
    std::vector<int> idx;
    // Only changed fields are written; idx maps bind position k + 1 to its field.
    for (int i = 0; i < fields.size(); ++i)
        if (changed[i]) {
            cols << dialect::quoteIdent(origin[i]);
            idx.push_back(i);
        }
    conn->releaseReads();
    if (edit == EditMode::AddNew) {
        QString sql;
        if (cols.isEmpty()) {
            // An added row with no field set is inserted with the column defaults.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t);
        } else {
            QStringList marks;
            for (int k = 0; k < cols.size(); ++k) marks << QStringLiteral("?");
            // Two changed fields give "INSERT INTO t (c1,c2) VALUES (?,?)", with t and the column
            // names quoted by dialect::quoteIdent.
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(u','), marks.join(u','));
        }
        // Keyed by the SQL text, so each distinct set of changed columns gets its own kept
        // statement.
        Stmt& st = cached(sql);
        for (size_t k = 0; k < idx.size(); ++k) bindValue(st.get(), int(k) + 1, buffer[idx[k]], types[idx[k]]);
        step(st.get());
        sqlite3_reset(st.get());
        inserted(sqlite3_last_insert_rowid(db()));
    } else {
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols) sets << c + QStringLiteral("=?");
            Stmt& st = cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(t, sets.join(u',')));
            for (size_t k = 0; k < idx.size(); ++k) bindValue(st.get(), int(k) + 1, buffer[idx[k]], types[idx[k]]);
            // The rowid is the last parameter, after the changed values.
            sqlite3_bind_int64(st.get(), int(idx.size()) + 1, rowid);
            step(st.get());
            sqlite3_reset(st.get());
            // No changed row means the row is gone; the throw comes before leaveEdit, so the edit
            // and its buffer remain.
            if (sqlite3_changes(db()) == 0) throw recordDeleted();
        }
        // An edit with no changed field writes nothing but still calls rewritten().
        rewritten();
    }
    leaveEdit();
}

void Cursor::deleteRecord()
{
    requireOpen();
    conn->regainWrite();
    requireWritable();
    if (currentDeleted) throw recordDeleted();
    if (!hasCurrent) throw noCurrent();
    leaveEdit();
    conn->releaseReads();
    Stmt& st = cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(dialect::quoteIdent(table)));
    sqlite3_bind_int64(st.get(), 1, rowid);
    step(st.get());
    sqlite3_reset(st.get());
    // The kind is told of the removal and the current row is marked deleted even when no row was
    // removed; only then does this throw.
    const bool gone = sqlite3_changes(db()) == 0;
    removed(rowid);
    hasCurrent = false;
    currentDeleted = true;
    if (gone) throw recordDeleted();
}

// Read-only kinds never get here: addNew() and edit() refuse them.
void Cursor::inserted(qint64) { throw readOnly(); }
// The defaults of inserted and rewritten throw ReadOnly, while removed does nothing.
void Cursor::rewritten() { throw readOnly(); }
void Cursor::removed(qint64) {}

}  // namespace vesk::db
