#include "platform/db/Dialect.h"

#include "platform/db/JetText.h"

#include <QSet>

namespace vesk::db::dialect {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

}  // namespace

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> out;
    const int n = sql.size();
    int i = 0;
    auto push = [&](TokKind k, int from, int to) { out.push_back({k, sql.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace()) ++i;
            push(TokKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            push(TokKind::Space, start, i);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(TokKind::Space, start, i);
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == u'\'' ? TokKind::String : TokKind::Ident, start, i);
        } else if (c == u'[') {
            const int end = sql.indexOf(u']', i + 1);
            i = end < 0 ? n : end + 1;
            push(TokKind::Ident, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && sql[i].isDigit()) ++i;
            if (i < n && sql[i] == u'.') {
                ++i;
                while (i < n && sql[i].isDigit()) ++i;
            }
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                int j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-')) ++j;
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit()) ++i;
                }
            }
            push(TokKind::Number, start, i);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(sql[i])) ++i;
            push(TokKind::Word, start, i);
        } else if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            ++i;
            while (i < n && isIdentChar(sql[i])) ++i;
            push(TokKind::Param, start, i);
        } else {
            static const char* const two[] = {"<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
            bool matched = false;
            for (const char* t : two) {
                if (sql.mid(i, 2) == QLatin1String(t)) {
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) ++i;
            push(TokKind::Punct, start, i);
        }
    }
    return out;
}

QString join(const std::vector<Token>& tokens)
{
    QString s;
    for (const Token& t : tokens) s += t.text;
    return s;
}

QString unquoteString(const QString& token)
{
    if (token.size() < 2) return token;
    QString inner = token.mid(1, token.size() - 2);
    inner.replace(QLatin1String("''"), QLatin1String("'"));
    return inner;
}

QString quoteString(const QString& value)
{
    QString v = value;
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

QString unquoteIdent(const QString& token)
{
    if (token.size() >= 2) {
        const QChar f = token.front();
        if (f == u'[') return token.mid(1, token.size() - 2);
        if (f == u'"' || f == u'`') {
            QString inner = token.mid(1, token.size() - 2);
            inner.replace(QString(2, f), QString(f));
            return inner;
        }
    }
    return token;
}

QString quoteIdent(const QString& name)
{
    QString v = name;
    v.replace(u'"', QLatin1String("\"\""));
    return u'"' + v + u'"';
}

namespace {

using Toks = std::vector<Token>;

int nextSig(const Toks& t, int i)
{
    for (++i; i < int(t.size()); ++i)
        if (t[i].kind != TokKind::Space) return i;
    return -1;
}

int prevSig(const Toks& t, int i)
{
    for (--i; i >= 0; --i)
        if (t[i].kind != TokKind::Space) return i;
    return -1;
}

bool isComparison(const Token& t)
{
    static const QSet<QString> ops = {"=", "==", "<>", "!=", "<", ">", "<=", ">="};
    return t.kind == TokKind::Punct && ops.contains(t.text);
}

bool isEquality(const Token& t) { return t.isPunct("=") || t.isPunct("==") || t.isPunct("<>") || t.isPunct("!="); }

bool isAnyWord(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// "col LIKE 'JN45*'" keeps its meaning but gets a range on the literal head of
// the pattern, so that an index on col can serve it.
bool rewriteLike(Toks& t, int likeIdx)
{
    const int colIdx = prevSig(t, likeIdx);
    const int patIdx = nextSig(t, likeIdx);
    if (colIdx < 0 || patIdx < 0) return false;
    const Token& col = t[colIdx];
    if (!(col.kind == TokKind::Ident || col.kind == TokKind::Word)) return false;
    if (isAnyWord(col, {"NOT", "AND", "OR", "WHERE"})) return false;
    if (t[patIdx].kind != TokKind::String) return false;
    const int before = prevSig(t, colIdx);
    if (before >= 0 && !(t[before].isPunct("(") ||
                         isAnyWord(t[before], {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN", "THEN", "ELSE"})))
        return false;
    const int after = nextSig(t, patIdx);
    if (after >= 0 && !(t[after].isPunct(")") || t[after].isPunct(";") || t[after].isPunct(",") ||
                        isAnyWord(t[after], {"AND", "OR", "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "THEN", "ELSE",
                                             "END", "WHEN"})))
        return false;

    const QString pattern = unquoteString(t[patIdx].text);
    QString head;
    for (QChar c : pattern) {
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[') break;
        if (c.unicode() >= 0x80) return false;  // the index collation folds ASCII only
        head += c;
    }
    if (head.isEmpty()) return false;
    const QString colText = col.text;
    const QString upper = head + QChar(0xDBFF) + QChar(0xDFFF);  // U+10FFFF
    // A head of four or more characters also fixes the first four, which an
    // index on substr(col, 1, 4) (the locator square) can seek together with
    // the columns that follow it; where there is none, the range serves.
    const QString square =
        head.size() >= 4
            ? QStringLiteral(" AND substr(%1, 1, 4) = %2 COLLATE NOCASE").arg(colText, quoteString(head.left(4)))
            : QString();
    const QString replacement = QStringLiteral("(%1 >= %2 COLLATE NOCASE AND %1 < %3 COLLATE NOCASE%5 AND %1 LIKE %4)")
                                    .arg(colText, quoteString(head), quoteString(upper), t[patIdx].text, square);
    t[colIdx] = {TokKind::Punct, replacement};
    for (int k = colIdx + 1; k <= patIdx; ++k) t[k] = {TokKind::Space, QString()};
    return true;
}

// "DateValue(col) op DateValue('d/m/y')" (or cvdate) on a stored date column
// becomes a range on the stored ISO text, so an index on col can serve it.
// Texts that are no date stay as written: the engine reports them.
bool rewriteDateValue(Toks& t, int fnIdx)
{
    auto at = [&](int i) -> const Token* { return i >= 0 && i < int(t.size()) ? &t[i] : nullptr; };
    const int open1 = nextSig(t, fnIdx), col = nextSig(t, open1), close1 = nextSig(t, col), op = nextSig(t, close1),
              fn2 = nextSig(t, op), open2 = nextSig(t, fn2), lit = nextSig(t, open2), close2 = nextSig(t, lit);
    for (int i : {open1, col, close1, op, fn2, open2, lit, close2})
        if (!at(i)) return false;  // the statement ends before the pattern does
    if (!t[open1].isPunct("(") || !t[close1].isPunct(")") || !t[open2].isPunct("(") || !t[close2].isPunct(")"))
        return false;
    if (!(t[col].kind == TokKind::Word || t[col].kind == TokKind::Ident) || t[lit].kind != TokKind::String)
        return false;
    if (!(t[fn2].isWord("DATEVALUE") || t[fn2].isWord("CVDATE"))) return false;
    const QString opText = t[op].kind == TokKind::Punct ? t[op].text : QString();
    if (!QStringList{"=", ">=", "<=", ">", "<"}.contains(opText)) return false;
    const int before = prevSig(t, fnIdx);
    if (before >= 0 && !(t[before].isPunct("(") || isAnyWord(t[before], {"WHERE", "AND", "OR", "NOT", "ON", "HAVING"})))
        return false;
    const int after = nextSig(t, close2);
    if (after >= 0 && !(t[after].isPunct(")") || t[after].isPunct(";") ||
                        isAnyWord(t[after], {"AND", "OR", "ORDER", "GROUP", "HAVING", "LIMIT", "UNION"})))
        return false;
    const auto dt = parseDateText(unquoteString(t[lit].text));
    if (!dt || (t[fn2].isWord("CVDATE") && dt->time() != QTime(0, 0))) return false;
    const QString day = quoteString(dt->date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString next = quoteString(dt->date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    const QString c = t[col].text;
    QString range;
    if (opText == QLatin1String("=")) range = QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c, day, next);
    else if (opText == QLatin1String(">=")) range = QStringLiteral("(%1 >= %2)").arg(c, day);
    else if (opText == QLatin1String(">")) range = QStringLiteral("(%1 >= %2)").arg(c, next);
    else if (opText == QLatin1String("<=")) range = QStringLiteral("(%1 < %2)").arg(c, next);
    else range = QStringLiteral("(%1 < %2)").arg(c, day);
    t[fnIdx] = {TokKind::Punct, range};
    for (int k = fnIdx + 1; k <= close2; ++k) t[k] = {TokKind::Space, QString()};
    return true;
}

// In GROUP BY and ORDER BY, a term that is an expression (not a plain column)
// would compare with case; give it the case-blind collation of the columns.
void collateByTerms(Toks& t)
{
    for (int i = 0; i < int(t.size()); ++i) {
        if (!(t[i].isWord("ORDER") || t[i].isWord("GROUP"))) continue;
        const int by = nextSig(t, i);
        if (by < 0 || !t[by].isWord("BY")) continue;
        int depth = 0;
        int termStart = by + 1;
        bool hasCall = false, hasCollate = false;
        int lastSig = -1, orderWordAt = -1;
        auto finishTerm = [&](int endExclusive) {
            if (hasCall && !hasCollate && lastSig >= termStart) {
                int insertAfter = orderWordAt >= 0 ? prevSig(t, orderWordAt) : lastSig;
                if (insertAfter >= 0) t[insertAfter].text += QLatin1String(" COLLATE NOCASE");
            }
            Q_UNUSED(endExclusive);
        };
        int j = by + 1;
        for (; j < int(t.size()); ++j) {
            const Token& tok = t[j];
            if (tok.kind == TokKind::Space) continue;
            if (tok.isPunct("(")) {
                ++depth;
                if (depth == 1) hasCall = true;
            } else if (tok.isPunct(")")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0) {
                if (tok.isPunct(",")) {
                    finishTerm(j);
                    termStart = j + 1;
                    hasCall = hasCollate = false;
                    lastSig = orderWordAt = -1;
                    continue;
                }
                if (tok.isPunct(";") ||
                    isAnyWord(tok, {"LIMIT", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "WINDOW"}))
                    break;
                if (tok.isWord("COLLATE")) hasCollate = true;
                if (isAnyWord(tok, {"ASC", "DESC", "NULLS"}) && orderWordAt < 0) orderWordAt = j;
            }
            lastSig = j;
        }
        finishTerm(j);
        i = j - 1;
    }
}

}  // namespace

QString translate(const QString& sql, const Options& opt, QVariantList* params)
{
    Toks t = tokenize(sql);
    const int first = nextSig(t, -1);
    if (first < 0) return sql;

    bool bind = params && isAnyWord(t[first], {"SELECT", "INSERT", "UPDATE", "DELETE"});
    for (int i = first; bind && i < int(t.size()); ++i)
        if (t[i].kind == TokKind::Param) bind = false;  // numbering of its own
    auto parameter = [&](const QVariant& v) {
        params->append(v);
        return u'?' + QString::number(params->size());
    };

    const bool isUpdate = t[first].isWord("UPDATE");
    if (t[first].isWord("DELETE")) {
        const int star = nextSig(t, first);
        if (star >= 0 && t[star].isPunct("*")) t[star].text.clear();
    }
    if (opt.ignoreKeyViolations && (t[first].isWord("INSERT") || isUpdate)) {
        const int next = nextSig(t, first);
        if (next < 0 || !t[next].isWord("OR")) t[first].text += QLatin1String(" OR IGNORE");
    }

    int depth = 0;
    bool inSet = false;
    for (int i = 0; i < int(t.size()); ++i) {
        Token& tok = t[i];
        if (tok.kind == TokKind::Punct) {
            if (tok.text == QLatin1String("(")) ++depth;
            else if (tok.text == QLatin1String(")")) --depth;
            continue;
        }
        if (tok.kind == TokKind::Word) {
            if (depth == 0 && isUpdate) {
                if (tok.isWord("SET")) inSet = true;
                else if (tok.isWord("WHERE")) inSet = false;
            }
            const int next = nextSig(t, i);
            const int prev = prevSig(t, i);
            const bool call = next >= 0 && t[next].isPunct("(");
            const bool qualified = prev >= 0 && t[prev].isPunct(".");
            if (!call && !qualified && (tok.isWord("TRUE") || tok.isWord("FALSE"))) {
                tok = {TokKind::Number, tok.isWord("TRUE") ? QStringLiteral("(-1)") : QStringLiteral("0")};
            } else if (call && !qualified && (tok.isWord("LEFT") || tok.isWord("RIGHT"))) {
                tok = {TokKind::Ident, quoteIdent(tok.text.toLower())};
            } else if (tok.isWord("LIKE")) {
                rewriteLike(t, i);
            } else if (call && tok.isWord("DATEVALUE")) {
                rewriteDateValue(t, i);
            }
            continue;
        }
        if (tok.kind == TokKind::String || tok.kind == TokKind::Number) {
            const int prev = prevSig(t, i);
            const int next = nextSig(t, i);
            const bool assignment = inSet && depth == 0 && prev >= 0 && t[prev].isPunct("=");
            if (assignment) continue;
            const bool opBefore = prev >= 0 && isComparison(t[prev]);
            const bool opAfter = next >= 0 && isComparison(t[next]);
            if (!opBefore && !opAfter) continue;
            if (next >= 0 && t[next].isWord("COLLATE")) continue;
            if (tok.kind == TokKind::Number) {
                // Whole numbers only: a fraction might round otherwise than SQLite reads it.
                bool whole = bind && tok.text.size() <= 18;
                for (QChar c : tok.text) whole = whole && c.isDigit();
                if (whole) tok.text = parameter(tok.text.toLongLong());
                continue;
            }
            const bool equality = (opBefore && isEquality(t[prev])) || (!opBefore && opAfter && isEquality(t[next]));
            const bool closed = tok.text.size() >= 2 && tok.text.endsWith(u'\'');
            if (bind && closed) {
                const QString value = unquoteString(tok.text);
                tok.text = parameter(equality ? withoutTrailingBlanks(value) : value);
            } else if (equality) {
                tok.text = quoteString(withoutTrailingBlanks(unquoteString(tok.text)));
            }
            tok.text += QLatin1String(" COLLATE NOCASE");
        }
    }
    collateByTerms(t);
    return join(t);
}

bool splitOrder(const QString& tail, OrderedTail* out)
{
    const Toks t = tokenize(tail);
    int depth = 0, orderAt = -1;
    for (int i = 0; i < int(t.size()); ++i) {
        if (t[i].isPunct("(")) ++depth;
        else if (t[i].isPunct(")")) --depth;
        else if (depth == 0 && (t[i].isWord("LIMIT") || t[i].isWord("OFFSET") || t[i].isWord("UNION"))) return false;
        else if (depth == 0 && t[i].isWord("ORDER")) orderAt = i;
    }
    if (orderAt < 0) return false;
    const int by = nextSig(t, orderAt);
    if (by < 0 || !t[by].isWord("BY")) return false;
    // Before the ordering: nothing, or a WHERE and its condition.
    QString where;
    const int head = nextSig(t, -1);
    if (head != orderAt) {
        if (!t[head].isWord("WHERE")) return false;
        for (int i = head + 1; i < orderAt; ++i) where += t[i].text;
        if (where.trimmed().isEmpty()) return false;
    }

    std::vector<OrderTerm> terms;
    OrderTerm term;
    bool inNulls = false;
    auto finish = [&] {
        term.expr = term.expr.trimmed();
        if (!term.expr.isEmpty()) terms.push_back(term);
        term = OrderTerm();
        inNulls = false;
    };
    depth = 0;
    for (int i = by + 1; i < int(t.size()); ++i) {
        const Token& tok = t[i];
        if (tok.isPunct("(")) ++depth;
        if (tok.isPunct(")")) --depth;
        if (depth == 0 && tok.isPunct(";")) break;
        if (depth == 0 && tok.isPunct(",")) {
            finish();
            continue;
        }
        if (depth == 0 && (tok.isWord("ASC") || tok.isWord("DESC"))) {
            term.desc = tok.isWord("DESC");
            continue;
        }
        if (depth == 0 && tok.isWord("NULLS")) {
            inNulls = true;
            continue;
        }
        if (depth == 0 && inNulls && (tok.isWord("FIRST") || tok.isWord("LAST"))) {
            term.nulls = tok.text.toUpper();
            continue;
        }
        term.expr += tok.text;
    }
    finish();
    if (terms.empty()) return false;
    out->where = where.trimmed();
    out->terms = std::move(terms);
    return true;
}

SelectShape analyzeSelect(const QString& translatedSql)
{
    SelectShape shape;
    const Toks t = tokenize(translatedSql);
    const int first = nextSig(t, -1);
    if (first < 0 || !t[first].isWord("SELECT")) return shape;

    int depth = 0;
    int fromIdx = -1;
    for (int i = first + 1; i < int(t.size()); ++i) {
        const Token& tok = t[i];
        if (tok.isPunct("(")) {
            ++depth;
            continue;
        }
        if (tok.isPunct(")")) {
            --depth;
            continue;
        }
        if (depth != 0 || tok.kind != TokKind::Word) continue;
        if (fromIdx < 0) {
            if (tok.isWord("FROM")) {
                fromIdx = i;
                continue;
            }
            if (isAnyWord(tok, {"DISTINCT", "DISTINCTROW"}) && prevSig(t, i) == first) return shape;
            const int next = nextSig(t, i);
            if (next >= 0 && t[next].isPunct("(") &&
                isAnyWord(tok, {"COUNT", "SUM", "MIN", "MAX", "AVG", "TOTAL", "GROUP_CONCAT", "FIRST", "LAST"}))
                return shape;
        } else if (isAnyWord(tok, {"GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "JOIN", "WINDOW"})) {
            return shape;
        }
    }
    if (fromIdx < 0) return shape;
    const int tableIdx = nextSig(t, fromIdx);
    if (tableIdx < 0 || !(t[tableIdx].kind == TokKind::Word || t[tableIdx].kind == TokKind::Ident)) return shape;
    const int after = nextSig(t, tableIdx);
    if (after >= 0 && !(t[after].isPunct(";") || isAnyWord(t[after], {"WHERE", "ORDER", "LIMIT"})))
        return shape;  // alias, join list or anything else

    shape.singleTable = true;
    shape.table = unquoteIdent(t[tableIdx].text);
    QString cols;
    for (int i = first + 1; i < fromIdx; ++i) cols += t[i].text;
    shape.columns = cols.trimmed();
    QString tail;
    for (int i = tableIdx + 1; i < int(t.size()); ++i) tail += t[i].text;
    shape.tail = tail;
    return shape;
}

}  // namespace vesk::db::dialect
