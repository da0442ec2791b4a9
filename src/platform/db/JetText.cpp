#include "platform/db/JetText.h"

#include <sqlite3.h>
#include <QRegularExpression>
#include <cmath>

namespace vesk::db {

namespace {

bool digitsAt(const QString& s, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return false;
    return true;
}

// The stored form "yyyy-MM-dd HH:mm:ss", read without a regular expression.
std::optional<QDateTime> parseStored(const QString& s)
{
    if (s.size() != 19 || !digitsAt(s, 0, 4) || s[4] != u'-' || !digitsAt(s, 5, 2) || s[7] != u'-' ||
        !digitsAt(s, 8, 2) || s[10] != u' ' || !digitsAt(s, 11, 2) || s[13] != u':' || !digitsAt(s, 14, 2) ||
        s[16] != u':' || !digitsAt(s, 17, 2))
        return std::nullopt;
    // The digits are checked above.
    auto num = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) v = v * 10 + (s[i].unicode() - u'0');
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    QDateTime local(date, time);
    if (!local.isValid()) return QDateTime(date, time, Qt::UTC);
    return local;
}

}  // namespace

std::optional<QDateTime> parseDateText(const QString& text)
{
    if (const auto stored = parseStored(text)) return stored;
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression dmy(
        QStringLiteral(R"(^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4}|\d{2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QString s = text.trimmed();
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match = iso.match(s);
    if (match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else {
        match = dmy.match(s);
        if (!match.hasMatch()) return std::nullopt;
        d = match.captured(1).toInt();
        m = match.captured(2).toInt();
        y = match.captured(3).toInt();
        if (match.captured(3).size() == 2) y += y < 30 ? 2000 : 1900;
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0, 0);
    if (!match.captured(4).isEmpty()) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
        if (!time.isValid()) return std::nullopt;
    }
    QDateTime local(date, time);
    // A wall-clock time skipped by a daylight-saving change is still the time written.
    if (!local.isValid()) return QDateTime(date, time, Qt::UTC);
    return local;
}

QString toIsoText(const QDateTime& dt) { return dt.toString(QLatin1String(kIsoDateTime)); }

LikePattern::LikePattern(const QString& pattern)
{
    const QString p = pattern.toCaseFolded();
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'*') {
            if (items_.empty() || items_.back().kind != Item::AnyRun)
                items_.push_back(Item{Item::AnyRun, {}, false, {}});
        } else if (c == u'?') {
            items_.push_back(Item{Item::AnyOne, {}, false, {}});
        } else if (c == u'#') {
            items_.push_back(Item{Item::Digit, {}, false, {}});
        } else if (c == u'[') {
            const int close = p.indexOf(u']', i + 1);
            if (close < 0) {
                valid_ = false;
                return;
            }
            Item set{Item::Set, {}, false, {}};
            int j = i + 1;
            if (j < close && p[j] == u'!') {
                set.negate = true;
                ++j;
            }
            for (; j < close; ++j) {
                if (j + 2 < close && p[j + 1] == u'-') {
                    set.ranges.emplace_back(p[j], p[j + 2]);
                    j += 2;
                } else {
                    set.ranges.emplace_back(p[j], p[j]);
                }
            }
            items_.push_back(std::move(set));
            i = close;
        } else {
            items_.push_back(Item{Item::Literal, c, false, {}});
        }
    }
}

bool LikePattern::matchOne(const Item& item, QChar c) const
{
    switch (item.kind) {
    case Item::Literal: return item.ch == c;
    case Item::AnyOne: return true;
    case Item::Digit: return c >= u'0' && c <= u'9';
    case Item::Set: {
        bool in = false;
        for (const auto& r : item.ranges)
            if (c >= r.first && c <= r.second) in = true;
        return in != item.negate;
    }
    case Item::AnyRun: break;
    }
    return false;
}

bool LikePattern::matches(const QString& value) const
{
    if (!valid_) return false;
    const QString v = value.toCaseFolded();
    // Greedy match with backtracking to the last '*'.
    size_t pi = 0;
    int vi = 0;
    size_t starItem = SIZE_MAX;
    int starValue = 0;
    while (vi < v.size()) {
        if (pi < items_.size() && items_[pi].kind == Item::AnyRun) {
            starItem = pi++;
            starValue = vi;
        } else if (pi < items_.size() && matchOne(items_[pi], v[vi])) {
            ++pi;
            ++vi;
        } else if (starItem != SIZE_MAX) {
            pi = starItem + 1;
            vi = ++starValue;
        } else {
            return false;
        }
    }
    while (pi < items_.size() && items_[pi].kind == Item::AnyRun) ++pi;
    return pi == items_.size();
}

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ') --end;
    return text.left(end);
}

QString withoutTrailingWhiteSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

double valOf(const QString& text)
{
    QString s;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') s += c;
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) num += s[i++];
    bool digits = false;
    while (i < s.size() && s[i].isDigit()) {
        num += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == u'.') {
        num += s[i++];
        while (i < s.size() && s[i].isDigit()) {
            num += s[i++];
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exp += s[j++];
        bool expDigits = false;
        while (j < s.size() && s[j].isDigit()) {
            exp += s[j++];
            expDigits = true;
        }
        if (expDigits) num += exp;
    }
    return num.toDouble();
}

QString strOf(double value)
{
    QString s;
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        s = QString::number(static_cast<qint64>(value));
    } else {
        s = QString::number(value, 'g', 15).toUpper();
        if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
        else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    }
    return value < 0 ? s : u' ' + s;
}

namespace {

QString argText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[1]);
    if (n < 0) return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
    resultText(ctx, argText(argv[0]).left(n));
}

void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[1]);
    if (n < 0) return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
    resultText(ctx, argText(argv[0]).right(n));
}

void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int start = sqlite3_value_int(argv[1]);
    if (start < 1) return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
    const QString s = argText(argv[0]);
    if (argc == 3) {
        const int len = sqlite3_value_int(argv[2]);
        if (len < 0) return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        resultText(ctx, s.mid(start - 1, len));
    } else {
        resultText(ctx, s.mid(start - 1));
    }
}

void fnLen(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, argText(argv[0]).size());
}

void fnSpace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[0]);
    if (n < 0) return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
    resultText(ctx, QString(n, u' '));
}

void fnUCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void fnLCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (std::fabs(v) < 9e15 && v == std::floor(v)) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else sqlite3_result_double(ctx, v);
}

void fnVal(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return resultNumber(ctx, sqlite3_value_double(argv[0]));
    resultNumber(ctx, valOf(argText(argv[0])));
}

void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, strOf(sqlite3_value_double(argv[0])));
}

constexpr const char* kMismatch = "Tipo di dati non corrispondente nell'espressione criterio.";

void fnDateValue(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 19) {
        const char* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (parseStored(QString::fromLatin1(raw, 19))) return sqlite3_result_text(ctx, raw, 10, SQLITE_TRANSIENT);
    }
    const auto dt = parseDateText(argText(argv[0]));
    if (!dt) return sqlite3_result_error(ctx, kMismatch, -1);
    resultText(ctx, dt->date().toString(QStringLiteral("yyyy-MM-dd")));
}

// A date without time compares equal to DateValue() of the same day.
void fnCvDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto dt = parseDateText(argText(argv[0]));
    if (!dt) return sqlite3_result_error(ctx, kMismatch, -1);
    if (dt->time() == QTime(0, 0)) resultText(ctx, dt->date().toString(QStringLiteral("yyyy-MM-dd")));
    else resultText(ctx, toIsoText(*dt));
}

void deletePattern(void* p) { delete static_cast<LikePattern*>(p); }

// SQLite calls like(pattern, value) for "value LIKE pattern".
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new LikePattern(argText(argv[0]));
        if (!pattern->valid()) {
            delete pattern;
            return sqlite3_result_error(ctx, "Criterio LIKE non valido.", -1);
        }
        sqlite3_set_auxdata(ctx, 0, pattern, deletePattern);
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {  // not kept (pattern not constant): build a local one
            LikePattern local(argText(argv[0]));
            return sqlite3_result_int(ctx, local.matches(argText(argv[1])) ? 1 : 0);
        }
    }
    Q_UNUSED(argc);
    sqlite3_result_int(ctx, pattern->matches(argText(argv[1])) ? 1 : 0);
}

}  // namespace

void registerDialectFunctions(sqlite3* db)
{
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
        {"left", 2, fnLeft},
        {"right", 2, fnRight},
        {"mid", 2, fnMid},
        {"mid", 3, fnMid},
        {"len", 1, fnLen},
        {"space", 1, fnSpace},
        {"ucase", 1, fnUCase},
        {"lcase", 1, fnLCase},
        {"val", 1, fnVal},
        {"str", 1, fnStr},
        {"datevalue", 1, fnDateValue},
        {"cvdate", 1, fnCvDate},
        {"like", 2, fnLike},
        {"like", 3, fnLike},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr,
                                   nullptr, nullptr);
}

}  // namespace vesk::db
