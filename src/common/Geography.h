#pragma once

// Station geography: callsign prefix, Maidenhead locators and the QRB.

#include <QString>
#include <QtGlobal>

namespace vesk {

// The prefix key of a call: up to and including the first run of digits
// after the first character, when something follows that run ("" otherwise).
QString PrefixKey(const QString& call);

// Seeks PrefissiTable on its PrimaryKey with ">=" and (prefix) alone or
// (prefix, zones, continent, ""), leaving it on the row found. True when that
// row's Prefisso is the prefix: letter case counts, trailing blanks of either
// do not (as in the seek), leading blanks do.
bool SeekPrefisso(const QString& prefix);
bool SeekPrefisso(const QString& prefix, double zonaCQ, double zonaITU, const QString& continente);

// A prefix as the table keeps it: no blanks around it, in capitals, as the
// calls it is looked up for are typed.
QString storedPrefix(const QString& typed);

// Looks the call's prefix up in PrefissiTable (left on the row found).
// Both outputs are "" when the prefix is not in the table with that exact case.
void FindPrefisso(const QString& call, QString& country, QString& prefix);

// True for a Maidenhead locator of at least six characters: field A-R,
// square 0-9, subsquare A-X, letters in either case.
bool CheckLocator(const QString& loc);

// Centre of the six-character square, in radians (east and north positive);
// small letters count as capitals.
void LocatorToCoord(const QString& loc, double& lon, double& lat);

// Great-circle distance in km; 0 for a blank target or a short origin,
// 1 for two equal texts.
qint32 CalcQrb(const QString& from, const QString& to);

}  // namespace vesk
