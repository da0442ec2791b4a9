#include "common/Geography.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/JetText.h"

#include <cmath>

// The distances are compared with stored ones to the kilometre: keep each
// multiply and add rounded on its own.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace vesk {

namespace {

// The program's own pi (not the mathematical one) and its full turn.
constexpr double kPi = 3.1415925635;
constexpr double kFullTurn = 6.283185127;
constexpr double kEarthCircumferenceKm = 40009;

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Character code, 0 past the end of the text.
int code(const QString& text, int i) { return i < text.size() ? text.at(i).unicode() : 0; }

// Character i of the text lies between first and last, letters in either case.
bool charWithin(const QString& text, int i, char first, char last)
{
    const char16_t c = text.at(i).unicode();
    const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    return upper >= first && upper <= last;
}

// Character code, 0 past the end of the text, small letters as capitals.
int upperCode(const QString& text, int i)
{
    const int c = code(text, i);
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

}  // namespace

QString PrefixKey(const QString& call)
{
    const qsizetype n = call.size();
    qsizetype i = 1;
    while (i < n && !isAsciiDigit(call[i])) ++i;
    if (i >= n) return QString();
    while (i < n && isAsciiDigit(call[i])) ++i;
    if (i >= n) return QString();
    return call.left(i);
}

namespace {

bool seekPrefixRow(const QString& prefix, const QVariantList& keys)
{
    db::Recordset& table = *PrefissiTable;
    const QString primaryKey = QStringLiteral("PrimaryKey");
    if (table.index() != primaryKey) table.setIndex(primaryKey);
    table.seek(QStringLiteral(">="), keys);
    if (table.noMatch()) return false;
    // The seek ignores letter case; the prefix must match it exactly.
    return db::withoutTrailingBlanks(FieldText(table.value(QStringLiteral("Prefisso")))) ==
           db::withoutTrailingBlanks(prefix);
}

}  // namespace

bool SeekPrefisso(const QString& prefix) { return seekPrefixRow(prefix, {prefix}); }

bool SeekPrefisso(const QString& prefix, double zonaCQ, double zonaITU, const QString& continente)
{
    return seekPrefixRow(prefix, {prefix, zonaCQ, zonaITU, continente, QString()});
}

QString storedPrefix(const QString& typed) { return typed.trimmed().toUpper(); }

void FindPrefisso(const QString& call, QString& country, QString& prefix)
{
    country.clear();
    prefix.clear();
    const QString key = PrefixKey(call);
    if (key.isEmpty() || !SeekPrefisso(key)) return;
    prefix = key;
    country = PrefissiTable->value(QStringLiteral("Country")).toString();
}

bool CheckLocator(const QString& loc)
{
    // Field A-R, square 0-9, subsquare A-X; what follows the sixth character is not looked at.
    return loc.size() >= 6 && charWithin(loc, 0, 'A', 'R') && charWithin(loc, 1, 'A', 'R') &&
           charWithin(loc, 2, '0', '9') && charWithin(loc, 3, '0', '9') && charWithin(loc, 4, 'A', 'X') &&
           charWithin(loc, 5, 'A', 'X');
}

void LocatorToCoord(const QString& loc, double& lon, double& lat)
{
    const int c1 = upperCode(loc, 0), c2 = upperCode(loc, 1), c3 = upperCode(loc, 2);
    const int c4 = upperCode(loc, 3), c5 = upperCode(loc, 4), c6 = upperCode(loc, 5);

    // Degrees of the south-west corner of the square, then the subsquare and half of it.
    const int lonDegrees = (c1 - 65) * 20 - 180 + (c3 - 48) * 2;
    const int latDegrees = (c2 - 65) * 10 - 90 + (c4 - 48);
    lon = ((lonDegrees + (c5 - 65) / 12.0) + 1.0 / 24.0) * kPi / 180.0;
    lat = ((latDegrees + (c6 - 65) / 24.0) + 1.0 / 48.0) * kPi / 180.0;
}

qint32 CalcQrb(const QString& from, const QString& to)
{
    if (IsBlank(to)) return 0;
    if (from == to) return 1;
    if (from.size() < 6) return 0;

    double lon1, lat1, lon2, lat2;
    LocatorToCoord(from, lon1, lat1);
    LocatorToCoord(to, lon2, lat2);

    const double x = std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(lon2 - lon1);
    double angle;
    if (x >= 1) angle = 0;
    else if (x <= -1) angle = kPi;
    else angle = -std::atan(x / std::sqrt(1 - x * x)) + kPi / 2;

    const double kmPerRadian = kEarthCircumferenceKm / kFullTurn;
    return qint32(std::floor(angle * kmPerRadian + 0.5));
}

}  // namespace vesk
