#pragma once

// The QSO record as the log window shows, checks and stores it.

#include "platform/db/Recordset.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace vesk::qso {

// The log window's dynaset at load, oldest first.
inline const QString kLogOrderSql = QStringLiteral("SELECT * FROM Log ORDER By DataQso,QsoNr");
// The list view's rows at load, newest first.
inline const QString kLogListSql = QStringLiteral("SELECT * FROM Log ORDER By DataQso DESC ,QsoNr");

// Makes index the table's current index (only when it is not already).
void useIndex(db::Recordset& table, const QString& index);

// ---- numbers and times in the entry fields (point decimals, any locale) ----

// The number a box text begins with (0 when none); a comma counts as the
// decimal point.
double boxNumber(const QString& text);
// A number with the point as decimal separator and all its decimals.
QString numberText(double value);
// Three decimals, no leading zero: 144.3 -> "144.300", 0 -> ".000".
QString frequencyText(double mhz);
// "hh:mm" with hours 00-23 and minutes 00-59; nothing for any other text.
std::optional<QTime> parseQtr(const QString& text);
QString qtrText(const QTime& t);
// A field value written as the number boxes show it ("" for Null).
QString numberFieldText(const QVariant& v);

// ---- the entry fields ----

// What the log window's entry fields hold: box texts, the selected list
// entries ("" when none) and the check boxes.
struct QsoFields {
    QString qsoNr;
    QDate date;
    QString qtr;
    QString call, manager, qra, qth;
    QString prefisso, zonaCQ, zonaITU, continente;
    QString country, provincia;
    QString locator, qrb;
    QString banda, frequenza, potenza, modo, propagazione;
    QString qrkDato, qrkRicevuto;
    bool qslDaInviare = false, qslRicevuta = false, qslInviata = false;
    QString note;
};

// A stored QSO as the entry fields show it, before the lookups in the
// reference tables. A Null field shows as an empty box (0 for the numbers
// the window reads as such); a missing date or time leaves date invalid and
// qtr empty.
QsoFields shownFields(db::Recordset& rs);

// The prefix box after the check against the prefix table: emptied when the
// first entry at or after (prefix, zones, continent) has another prefix.
QString checkedPrefix(const QString& prefixBox, const QString& zonaCQ, const QString& zonaITU,
                      const QString& continente);

// Country and province boxes for a stored country and province code: empty
// texts when the country is not in Country (countryFound false), an empty
// province when the province is not in Provincie for that country.
struct CountryBoxes {
    bool countryFound = false;
    QString country;
    QString provincia;
};
CountryBoxes countryBoxes(const QString& country, const QString& provincia);

// Why fields cannot be saved.
enum class Refusal { None, Date, Time, Call, Locator };
// Checks before a save, in order: date ("Data errata"), time (no message),
// call (no message), locator ("Locator non valido"); the first that fails.
Refusal checkFields(const QsoFields& f);
// A refusal in a few words for the status bar ("" for none).
QString refusalText(Refusal r);

// Copies the fields into the pending row (after addNew or edit).
void store(db::Recordset& rs, const QsoFields& f);

// The DataQso value of the fields (date plus Qtr time).
QDateTime qsoDateTime(const QsoFields& f);

}  // namespace vesk::qso
