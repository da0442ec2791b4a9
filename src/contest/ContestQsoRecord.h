#pragma once

// A contest QSO as the entry window types, checks, tags and stores it, and
// the queries on the QSOs of one contest.

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QString>
#include <optional>

namespace vesk::contest {

// The entry's boxes as typed.
struct QsoEntry {
    QString giorno, qtr, call, qrkD, progrD, qrkR, progrR, locator, modo, note, exc;
    bool inLog = false, qsl = false;
};

// The message that refuses the entry, "" when it can be stored. With the
// contest's date, a day its month (or the next, for a day before the start)
// does not have is refused too.
QString entryRefusal(const QsoEntry& e, const QDate& contestStart = QDate());

// A whole number typed in a digit box; nothing when the text is not one.
std::optional<qint64> wholeNumber(const QString& text);

// "HH:MM" of a time box ("__:__" mask blanks and a stored time alike).
QString qtrDigits(const QString& text);

// A note without the tags the entry puts in front of it.
struct NoteParts {
    QString exc;   // the exchange of the first "[Exc=..]" tag
    QString text;  // what follows the tags
};
NoteParts splitNote(const QString& note);
// The note as stored: "[Exc=x]" when there is an exchange, then "Qso doppio
// (n) " for a duplicate of serial n, then the text without outer blanks.
QString taggedNote(const QString& exc, std::optional<qint64> duplicateOf, const QString& text);

// The serial of the first QSO of the contest worked with the call, leaving
// out the serial given.
std::optional<qint64> duplicateSerial(db::Database& database, const QString& dateText, const QString& band,
                                      const QString& call, std::optional<qint64> except);

// The QSO with the contest's highest serial: its serial, day and mode.
struct LastQso {
    qint64 serial = 0;
    QString giorno, modo;
};
std::optional<LastQso> lastQso(db::Database& database, const QString& dateText, const QString& band);

// What the entry stores besides the boxes.
struct QsoOutcome {
    qint32 qrb = 0;
    qint32 punti = 0;
    QString note;
};
// Distance and points from the contest locator, the duplicate mark and the
// exchange tag, for an entry that passed entryRefusal.
QsoOutcome qsoOutcome(db::Database& database, const QString& dateText, const QString& band,
                      const QString& contestLocator, const QsoEntry& e);

// The 16 fields into the record set's edit buffer, in the order of the table.
void storeQso(db::Recordset& rs, const QString& dateText, const QString& band, const QsoEntry& e,
              const QsoOutcome& outcome);
// The boxes of a stored QSO, its note split from its tags.
QsoEntry readQso(const db::Recordset& rs);

}  // namespace vesk::contest
