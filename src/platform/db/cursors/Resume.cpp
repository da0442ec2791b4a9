/*
 * Supports reads of keys that stop and later start again after the last row read. RowPlace keeps
 * copies of one row's ordering values, and IdSet is a paged bitmap of row ids. ResumableOrder
 * splits a SELECT tail into its condition and an ordering that ends in the row id, then builds the
 * SQL for conditions that select rows strictly after a kept place, in either direction. A place's
 * values are bound from parameter `first` on, term i at first+i. ReadMarks keeps the database's
 * data version and the largest row id at one moment.
 */
#include "platform/db/cursors/Resume.h"

#include "platform/db/Dialect.h"

#include <limits>

namespace vesk::db {

// ---- RowPlace ----------------------------------------------------------------

void RowPlace::take(sqlite3_stmt* s, int first)
{
    // Clearing first frees the previous values, so a place never mixes two rows.
    clear();
    for (int i = first, n = sqlite3_column_count(s); i < n; ++i) {
        // The copy outlives the statement's next step or reset; a null result means allocation
        // failed.
        sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, i));
        if (!v) {
            // Values already copied are freed, so a failed take leaves the place empty rather than
            // partial.
            clear();
            throw DbError::fromSqlite(SQLITE_NOMEM, QStringLiteral("out of memory"));
        }
        values_.push_back(v);
    }
}

void RowPlace::clear()
{
    for (sqlite3_value* v : values_) sqlite3_value_free(v);
    values_.clear();
}

// ---- IdSet -------------------------------------------------------------------

bool IdSet::insert(qint64 id)
{
    // The high bits of the id pick a page and the low bits a bit in it. The last page used is
    // remembered, so runs of nearby ids skip the map lookup.
    const qint64 key = id >> kShift;
    if (!lastPage_ || key != lastKey_) {
        auto& page = pages_[key];
        if (!page) page = std::make_unique<quint64[]>(kPageWords);  // zeroed
        lastKey_ = key;
        lastPage_ = page.get();
    }
    // Example: bit 70 lies in word 1 (70>>6) at bit 6 (70&63).
    const qint64 bit = id & kMask;
    quint64& word = lastPage_[bit >> 6];
    const quint64 mask = quint64(1) << (bit & 63);
    // False for an id already held, as with a set's insert.
    if (word & mask) return false;
    word |= mask;
    return true;
}

bool IdSet::contains(qint64 id) const
{
    // A lookup never creates a page; a missing page means no id of its range is held.
    const auto it = pages_.find(id >> kShift);
    if (it == pages_.end()) return false;
    const qint64 bit = id & kMask;
    return (it->second[size_t(bit >> 6)] >> (bit & 63)) & 1;
}

// ---- ResumableOrder ------------------------------------------------------------

bool ResumableOrder::build(sqlite3* db, const QString& table, const QString& tail)
{
    table_ = table;
    tableSql_ = dialect::quoteIdent(table);
    rowidSql_ = tableSql_ + QStringLiteral(".rowid");
    order_.clear();
    dialect::OrderedTail split;
    // False when the tail cannot be split into a condition and an ordering; the caller then reads
    // keys some other way.
    if (!dialect::splitOrder(tail, &split)) return false;
    for (const dialect::OrderTerm& term : split.terms) {
        // An ordinal names a column of the select list, which a condition cannot.
        bool number = false;
        // toInt succeeds only when the whole term is a number, such as "2".
        term.expr.toInt(&number);
        if (number) return false;
    }
    for (const dialect::OrderTerm& term : split.terms)
        order_.push_back({term.expr, term.desc, term.nulls, term.nullsFirst(), notNullColumn(db, term.expr)});
    // Ties broken by the row id, so that the reversed order is exactly the reverse.
    order_.push_back({rowidSql_, false, QString(), true, true});
    where_ = split.where;
    return true;
}

QString ResumableOrder::terms() const
{
    QStringList values;
    for (const Column& c : order_) values << c.expr;
    return values.join(u',');
}

QString ResumableOrder::orderText(bool backward) const
{
    QStringList terms;
    for (const Column& c : order_) {
        QString t = c.expr;
        // Reading backward flips each term: DESC is added when desc and backward differ.
        if (c.desc != backward) t += QStringLiteral(" DESC");
        // An explicit NULLS clause is swapped when backward; without one, SQLite's default
        // placement of Nulls already reverses along with DESC.
        if (!c.nulls.isEmpty())
            t += QStringLiteral(" NULLS ") +
                 (backward ? (c.nulls == QLatin1String("FIRST") ? QStringLiteral("LAST") : QStringLiteral("FIRST"))
                           : c.nulls);
        terms << t;
    }
    return terms.join(QStringLiteral(", "));
}

QString ResumableOrder::beyond(size_t i, const RowPlace& at, bool backward, int first) const
{
    const Column& c = order_[i];
    const bool desc = c.desc != backward, nullsFirst = c.nullsFirst != backward;
    // With Nulls last, nothing ranks beyond a Null in this term, hence the always-false "0".
    if (at.isNull(i)) return nullsFirst ? QStringLiteral("%1 IS NOT NULL").arg(c.expr) : QStringLiteral("0");
    const QString b =
        QStringLiteral("%1%2?%3").arg(c.expr, desc ? QStringLiteral("<") : QStringLiteral(">")).arg(first + int(i));
    // With Nulls last in a column that may hold them, Null rows come after any value, so they are
    // included.
    if (!nullsFirst && !c.notNull) return QStringLiteral("(%1 OR %2 IS NULL)").arg(b, c.expr);
    return b;
}

QString ResumableOrder::same(size_t i, const RowPlace& at, int first) const
{
    const Column& c = order_[i];
    if (at.isNull(i)) return QStringLiteral("%1 IS NULL").arg(c.expr);
    return QStringLiteral("%1=?%2").arg(c.expr).arg(first + int(i));
}

QString ResumableOrder::afterFrom(size_t from, const RowPlace& at, bool backward, int first) const
{
    QString rest;
    // Built from the last term inwards. Example with terms a and t.rowid: "(a>?1 OR a=?1 AND
    // t.rowid>?2)". Since AND binds tighter than OR, this is lexicographic comparison.
    for (size_t i = order_.size(); i-- > from;) {
        const QString b = beyond(i, at, backward, first);
        rest = rest.isEmpty() ? b : QStringLiteral("(%1 OR %2 AND %3)").arg(b, same(i, at, first), rest);
    }
    return rest;
}

QString ResumableOrder::after(const RowPlace& at, bool backward, int first) const
{
    QString rest = afterFrom(0, at, backward, first);
    // The first term also gives a range an index can seek to.
    const Column& lead = order_.front();
    const bool desc = lead.desc != backward, nullsFirst = lead.nullsFirst != backward;
    // The redundant range on the first term is added only when no Null rows could lie beyond,
    // since ">=" would drop them.
    if (!at.isNull(0) && (nullsFirst || lead.notNull))
        rest = lead.expr + (desc ? QStringLiteral("<=?") : QStringLiteral(">=?")) + QString::number(first) +
               QStringLiteral(" AND ") + rest;
    return u'(' + rest + u')';
}

std::pair<QString, QString> ResumableOrder::afterInParts(const RowPlace& at, bool backward, int first) const
{
    // Part 0 holds rows equal in the first term and after in the rest; part 1 holds rows beyond in
    // the first term. Together they select what after() selects.
    return {same(0, at, first) + QStringLiteral(" AND ") + afterFrom(1, at, backward, first),
            beyond(0, at, backward, first)};
}

QString ResumableOrder::whereUpTo(int bound) const
{
    QString sql = QStringLiteral(" WHERE ");
    if (!where_.isEmpty()) sql += u'(' + where_ + QStringLiteral(") AND ");
    // The unary plus keeps SQLite from using the row id comparison as an index constraint.
    return sql + u'+' + rowidSql_ + QStringLiteral("<=?") + QString::number(bound);
}

// A term that is the row id or a column of the table that never holds Null.
bool ResumableOrder::notNullColumn(sqlite3* db, const QString& expr) const
{
    std::vector<dialect::Token> toks;
    for (const dialect::Token& t : dialect::tokenize(expr))
        if (t.kind != dialect::TokKind::Space) toks.push_back(t);
    // A name qualified by this table is reduced to the bare column.
    if (toks.size() == 3 && toks[1].isPunct(".") &&
        dialect::unquoteIdent(toks[0].text).compare(table_, Qt::CaseInsensitive) == 0)
        toks.erase(toks.begin(), toks.begin() + 2);
    // Only a bare name can be shown never to hold Null; any other expression gives false.
    if (toks.size() != 1 || (toks[0].kind != dialect::TokKind::Word && toks[0].kind != dialect::TokKind::Ident))
        return false;
    const QString name = dialect::unquoteIdent(toks[0].text);
    for (const char* id : {"rowid", "oid", "_rowid_"})
        if (name.compare(QLatin1String(id), Qt::CaseInsensitive) == 0) return true;
    const QByteArray column = name.toUtf8(), t = table_.toUtf8();
    const char* type = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(db, "main", t.constData(), column.constData(), &type, nullptr, &notNull,
                                      &primaryKey, &autoIncrement) != SQLITE_OK)
        return false;
    if (notNull || autoIncrement) return true;
    // The alias of the row id: the one primary key column, of type INTEGER.
    if (!primaryKey || !type || QByteArray(type).toUpper() != "INTEGER") return false;
    // An INTEGER column in a composite primary key is not the row id's alias, so exactly one key
    // column must exist.
    Stmt keys(db, QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk>0"));
    sqlite3_bind_text(keys.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    return sqlite3_step(keys.get()) == SQLITE_ROW && sqlite3_column_int(keys.get(), 0) == 1;
}

void ReadMarks::takeBound(Connection& c, const ResumableOrder& order)
{
    Stmt max(c, QStringLiteral("SELECT max(") + order.rowidSql() + QStringLiteral(") FROM ") + order.tableSql());
    const int rc = sqlite3_step(max.get());
    if (rc != SQLITE_ROW) throw c.error(rc);
    // On an empty table the bound is the smallest qint64, so any later row id is above it.
    bound = sqlite3_column_type(max.get(), 0) == SQLITE_NULL ? std::numeric_limits<qint64>::min()
                                                             : sqlite3_column_int64(max.get(), 0);
}

void ReadMarks::noteVersion(Connection& c)
{
    Stmt st(c, QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) throw c.error(rc);
    const qint64 v = sqlite3_column_int64(st.get(), 0);
    // The first note only records the version. disturbed is set once a later note differs and is
    // never cleared here.
    if (version && *version != v) disturbed = true;
    version = v;
}

}  // namespace vesk::db
