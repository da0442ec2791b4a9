#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace vesk::db {

// SQL texts keep the form the windows build them in; this turns them into
// statements SQLite runs with the same meaning.
namespace dialect {

enum class TokKind { Space, Word, Ident, String, Number, Punct, Param };

struct Token {
    TokKind kind;
    QString text;  // as written (strings keep their quotes)
    bool isWord(const char* w) const
    {
        return kind == TokKind::Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(const char* p) const { return kind == TokKind::Punct && text == QLatin1String(p); }
};

std::vector<Token> tokenize(const QString& sql);
QString join(const std::vector<Token>& tokens);

// Content of a quoted string token ('it''s' -> it's) and back.
QString unquoteString(const QString& token);
QString quoteString(const QString& value);
// Name inside [..], ".." or `..`; a bare word is returned as it is.
QString unquoteIdent(const QString& token);
QString quoteIdent(const QString& name);

struct Options {
    // Execute without fail-on-error: rows that would break a key are skipped silently.
    bool ignoreKeyViolations = false;
};

// With params, the values a SELECT, INSERT, UPDATE or DELETE compares
// (col = 'text', col <> 12) come out of the text as ?1, ?2 ... and their values
// go to params: statements that differ in them alone then have one text.
QString translate(const QString& sql, const Options& opt = {}, QVariantList* params = nullptr);

// A SELECT over one table whose rows map one to one to table rows: such a
// statement can be opened as an updatable keyset.
struct SelectShape {
    bool singleTable = false;
    QString table;    // unquoted table name
    QString columns;  // select list as written
    QString tail;     // everything after the table name (WHERE, ORDER BY ...)
};
SelectShape analyzeSelect(const QString& translatedSql);

// For the tail of a single-table SELECT that ends in an ORDER BY: the tail
// ordered fully (the row id breaks ties), the same tail in the opposite order,
// and the tail without its ordering. False when there is no ORDER BY, or a
// LIMIT or OFFSET.
struct OrderedTail {
    QString forward;
    QString backward;
    QString unordered;
};
bool splitOrder(const QString& tail, const QString& rowid, OrderedTail* out);

}  // namespace dialect
}  // namespace vesk::db
