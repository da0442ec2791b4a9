#pragma once

#include "platform/db/Statement.h"

// The contest tally: one pass over the QSOs of a contest (date, band) that
// counts them, sums distances and points, finds the longest QSO and collects
// the distinct squares, countries and exchanges in the work tables
// ContestWWL, ContestDXC and ContestExc, whose unique indexes drop repeats.

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::contest {

// One row of Contest Qso. Numbers the entry may have left empty are Null.
struct ContestQso {
    QVariant progrDato, giorno, qrkDato, qrkRicevuto, progrRicevuto, qrb, punti;
    QString banda, qtr, call, locator, modo, note;
    bool qsl = false, inLog = false;
};

// The QSOs of a contest in the order the database keeps them; with
// markedOnly, those marked for the log.
std::vector<ContestQso> readContestQsos(db::Database& db, const QString& dateText, const QString& band,
                                        bool markedOnly = false);
qint64 countContestQsos(db::Database& db, const QString& dateText, const QString& band);

// What the tally reads from one QSO.
bool isDuplicate(const QString& note);     // the note holds "Qso doppio"
QString exchangeOf(const QString& note);   // between "[Exc=" and the next "]"
QString squareOf(const QString& locator);  // its first four characters
QString countryOf(const QString& call);    // FindPrefisso; "" when unknown

// The multiplier kinds a contest counts.
struct Multipliers {
    bool squares = false, countries = false, exchanges = false;
};

struct ContestScore {
    int TotaleQso = 0;
    int QsoValidi = 0;
    double QrbTotale = 0;
    double PuntiTotali = 0;
    double QrbMax = 0;
    qint64 QsoMaxQrb = 0;
    QString CallMaxQrb, LocatorMaxQrb;
    qint64 NrSquare = 0, NrCountry = 0, NrExch = 0;
    qint64 Moltiplicatore = 1;
    double PunteggioTotale = 0;
};

// Tallies the contest. The work tables hold its distinct values afterwards.
ContestScore ScoreContest(db::Database& db, const QString& dateText, const QString& band, const Multipliers& kinds);
// The same over QSOs already read, in their order.
// The work tables ContestWWL, ContestDXC and ContestExc, emptied; each add
// tells whether the value is new to its table. The caller holds the
// transaction.
class WorkTables {
public:
    explicit WorkTables(db::Database& db);
    bool addSquare(const QString& square) { return add(square_, square); }
    bool addCountry(const QString& country) { return add(country_, country); }
    bool addExchange(const QString& exchange) { return add(exchange_, exchange); }

private:
    static bool add(db::Statement& insert, const QString& value);
    db::Statement square_, country_, exchange_;
};

ContestScore scoreQsos(db::Database& db, const std::vector<ContestQso>& qsos, const Multipliers& kinds);

// A number as the statistics and the EDI file write it: plain decimal, no
// blanks, "." before any decimals.
QString plainNumber(double v);

// Average points per QSO as the statistics show it: the whole part.
qint64 averagePoints(const ContestScore& score);

// The contest date from its d/m/y text; invalid for anything else.
QDate parseContestDate(const QString& dateText);
// How far into the next month a contest that crosses a month's end may run.
constexpr int kMonthEndCrossingDays = 7;
// The date of a QSO logged on day `day` of a contest that began on start:
// a day before the first day falls in the next month, within
// kMonthEndCrossingDays of the start. Invalid when the day does not exist in
// its month or lies further on.
QDate qsoDate(const QDate& start, int day);

}  // namespace vesk::contest
