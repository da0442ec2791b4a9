#pragma once

// A contest header (a row of table Contest) as the header window shows and
// stores it, and the key that ties a header to its QSOs.

#include "contest/HeaderValues.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QString>

namespace vesk::contest {

// A contest: its date and band.
struct ContestKey {
    QDate date;
    QString band;
    bool operator==(const ContestKey& o) const { return date == o.date && band == o.band; }
    bool operator!=(const ContestKey& o) const { return !(*this == o); }
};

// A stored number as the boxes show it: plain decimal with ".", "0" for Null.
QString numberText(const QVariant& v);
// A typed number as stored: the number the text begins with, 0 when none.
double storedNumber(const QString& text);

HeaderValues readHeader(const db::Recordset& rs);
// The 23 fields into the record set's edit buffer, in the table's order.
void storeHeader(db::Recordset& rs, const HeaderValues& f);
ContestKey keyOf(const db::Recordset& rs);

// Positions the table (index PrimaryKey) on the header with the key; false
// when there is none. op ">" and "<" find the next and the previous header.
bool seekHeader(db::Recordset& table, const ContestKey& key, const QString& op = QStringLiteral("="));

// The QSOs of a contest, in the caller's transaction.
void moveContestQsos(db::Database& database, const ContestKey& from, const ContestKey& to);
void deleteContestQsos(db::Database& database, const ContestKey& key);

}  // namespace vesk::contest
