#include "platform/db/cursors/Cursor.h"

#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"

namespace vesk::db {

namespace {

QString q(const QString& ident) { return dialect::quoteIdent(ident); }

// A table walked in the order of its current index (storage order without
// one), each move a point query from the current key: other writers' changes
// are seen at once. The bookmark is the row id.
class TableCursor final : public Cursor {
public:
    TableCursor(const std::shared_ptr<Connection>& c, const QString& name) : Cursor(c, RecordsetType::Table, name)
    {
        {
            Stmt st(db(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
            const QByteArray u = name.toUtf8();
            sqlite3_bind_text(st.get(), 1, u.constData(), u.size(), SQLITE_TRANSIENT);
            sqlite3_step(st.get());
            table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        }
        Stmt st(db(), selectAll() + QStringLiteral("LIMIT 0"));
        setFieldsFrom(st.get(), 1);
        writable = true;
    }

    void setIndex(const QString& name) override;
    QString index() const override { return indexName; }
    void seek(const QString& op, const QVariantList& keys) override;

    void suspend(RowRenumbering& rows) override
    {
        dropStatements();
        if (rows.stable(table)) return;
        if (hasCurrent || edit == EditMode::Edit) rows.need(table, rowid);
        if (lastMod >= 0) rows.need(table, lastMod);
    }

    void resume(const RowRenumbering& rows) override
    {
        if (rows.isStable(table)) return;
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

protected:
    void first() override { edge(true); }
    void last() override { edge(false); }
    void next() override { stepFrom(true); }
    void previous() override { stepFrom(false); }
    Bookmark currentBookmark() const override { return rowid; }
    bool goTo(Bookmark b) override { return loadRowid(b); }
    void reread() override { moveFirst(); }

    long rowCount() override
    {
        Stmt& st = cached(QStringLiteral("SELECT count(*) FROM %1").arg(q(table)));
        step(st.get());
        const long n = long(sqlite3_column_int64(st.get(), 0));
        sqlite3_reset(st.get());
        return n;
    }

    void inserted(qint64 id) override { lastMod = id; }
    void rewritten() override
    {
        lastMod = rowid;
        loadRowid(rowid);
    }

private:
    QString orderBy(bool desc) const
    {
        QStringList parts;
        for (const QString& c : indexCols) parts << q(c) + (desc ? QLatin1String(" DESC") : QLatin1String(""));
        parts << (desc ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        return parts.join(u',');
    }

    QString selectAll() const { return QStringLiteral("SELECT rowid,* FROM %1 ").arg(q(table)); }

    bool loadRow(Stmt& st)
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
        setCurrent();
        return true;
    }

    // Row after (or before) the current key in index order.
    void stepFrom(bool forward)
    {
        QStringList cols;
        QStringList marks;
        for (const QString& c : indexCols) {
            cols << q(c);
            marks << QStringLiteral("?");
        }
        cols << QStringLiteral("rowid");
        marks << QStringLiteral("?");
        const QString sql = selectAll() + QStringLiteral("WHERE (%1) %2 (%3) ORDER BY %4 LIMIT 1")
                                              .arg(cols.join(u','), forward ? QStringLiteral(">") : QStringLiteral("<"),
                                                   marks.join(u','), orderBy(!forward));
        Stmt& st = cached(sql);
        int i = 1;
        for (size_t k = 0; k < curKey.size(); ++k) bindValue(st.get(), i++, curKey[k], types[indexPos[k]]);
        sqlite3_bind_int64(st.get(), i, rowid);
        if (!loadRow(st)) setNoCurrent(!forward, forward);
    }

    void edge(bool atFirst)
    {
        Stmt& st = cached(selectAll() + QStringLiteral("ORDER BY %1 LIMIT 1").arg(orderBy(!atFirst)));
        if (!loadRow(st)) setNoCurrent(true, true);
    }

    bool loadRowid(qint64 id)
    {
        Stmt& st = cached(selectAll() + QStringLiteral("WHERE rowid=?"));
        sqlite3_bind_int64(st.get(), 1, id);
        return loadRow(st);
    }

    QString indexName;
    QStringList indexCols;
    QHash<QString, QString> seekSql;  // the statement of a seek, by operator and number of keys
    std::vector<int> indexPos;        // field position of each index column
    std::vector<QVariant> curKey;
};

void TableCursor::setIndex(const QString& name)
{
    requireOpen();
    conn->holdRead();
    QStringList cols;
    if (!name.isEmpty()) {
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
            throw DbError(err::NotAnIndex, QStringLiteral("'%1' non è un indice di questa tabella.").arg(name));
    }
    std::vector<int> positions;
    for (const QString& c : cols) positions.push_back(fieldIndex(c));
    indexName = name;
    indexCols = cols;
    indexPos = positions;
    cache.clear();
    seekSql.clear();
    if (hasCurrent) {
        curKey.clear();
        for (int p : indexPos) curKey.push_back(row[p]);
    }
}

void TableCursor::seek(const QString& op, const QVariantList& keyValues)
{
    requireOpen();
    if (indexCols.isEmpty()) throw DbError(err::NoCurrentIndex);
    if (keyValues.isEmpty() || keyValues.size() > indexCols.size()) throw DbError(err::InvalidArgument);
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
                                    QStringLiteral("<="), QStringLiteral("<")};
    if (!ops.contains(op)) throw DbError(err::InvalidArgument);
    leaveEdit();
    conn->holdRead();
    const int n = int(keyValues.size());
    QString& sql = seekSql[op + QString::number(n)];
    if (sql.isEmpty()) {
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
        sql = selectAll() + QStringLiteral("WHERE %1 ORDER BY %2 LIMIT 1").arg(where, orderBy(desc));
    }
    Stmt& st = cached(sql);
    for (int k = 0; k < n; ++k) {
        QVariant v = keyValues[k];
        const ColType t = types[indexPos[k]];
        if (v.typeId() == QMetaType::QString) {
            const QString s = withoutTrailingBlanks(v.toString());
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
    noMatchFlag = !loadRow(st);
    if (noMatchFlag) setNoCurrent(false, false);
}

}  // namespace

std::unique_ptr<Cursor> openTableCursor(const std::shared_ptr<Connection>& conn, const QString& table)
{
    ReadTogether read(conn.get());
    auto c = std::make_unique<TableCursor>(conn, table);
    c->start();
    return c;
}

}  // namespace vesk::db
