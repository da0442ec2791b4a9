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

// The tail of a single-table SELECT made of an optional WHERE and an ORDER BY,
// taken apart: the condition and the terms of the ordering. False for any
// other tail (no ORDER BY, a LIMIT or OFFSET ...).
struct OrderTerm {
    QString expr;
    bool desc = false;
    QString nulls;  // "FIRST" or "LAST" when written, else ""
    // Where Null sorts in this term: first unless DESC, or as written.
    bool nullsFirst() const { return nulls.isEmpty() ? !desc : nulls == QLatin1String("FIRST"); }
};
struct OrderedTail {
    QString where;  // the condition, "" without one
    std::vector<OrderTerm> terms;
};
bool splitOrder(const QString& tail, OrderedTail* out);

}  // namespace dialect
}  // namespace vesk::db
