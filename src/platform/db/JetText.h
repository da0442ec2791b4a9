#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

struct sqlite3;

namespace vesk::db {

// Stored date format: sortable ISO text.
inline constexpr const char* kIsoDateTime = "yyyy-MM-dd HH:mm:ss";

// A date (and time) written as stored ("2024-05-01 10:20:00", "2024-05-01") or
// typed day/month/year ("1/5/2024", "01/05/24 10:20"). Nothing for anything else.
std::optional<QDateTime> parseDateText(const QString& text);
QString toIsoText(const QDateTime& dt);

// LIKE patterns of the original engine: * any run, ? one character, # one
// digit, [abc] [a-z] [!abc] one character of (not of) a list; case-blind.
class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    bool valid() const { return valid_; }
    bool matches(const QString& value) const;

private:
    struct Item {
        enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind;
        QChar ch;
        bool negate = false;
        std::vector<std::pair<QChar, QChar>> ranges;
    };
    bool matchOne(const Item& item, QChar c) const;
    std::vector<Item> items_;
    bool valid_ = true;
};

// Text without its trailing blanks (spaces only): the engine compares text so.
QString withoutTrailingBlanks(const QString& text);
// Text without trailing white space of any kind (tabs and line ends too).
QString withoutTrailingWhiteSpace(const QString& text);

// Val(): the number a text begins with, blanks skipped; 0 when none.
double valOf(const QString& text);
// Str(): a number as text, with a leading blank when not negative.
QString strOf(double value);

// Registers left, right, mid, len, space, ucase, lcase, val, str, datevalue,
// cvdate and like on a connection.
void registerDialectFunctions(sqlite3* db);

}  // namespace vesk::db
