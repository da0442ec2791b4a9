/*
 * Checks, tags, stores and reads back contest QSO records. entryRefusal checks the typed boxes and
 * returns the first refusal. qsoOutcome then works out the distance, the points and the tagged
 * note, and storeQso writes them with the boxes into the current record. readQso turns a stored
 * record back into boxes, and splitNote strips the tags that taggedNote added, so a QSO can be
 * edited and saved again without its tags piling up.
 */
#include "contest/ContestQsoRecord.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "contest/ContestCondition.h"
#include "contest/Scoring.h"

#include <QRegularExpression>

namespace vesk::contest {

namespace {

const QString kDuplicateMark = QStringLiteral("Qso doppio (");

QString textOf(const db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

QString numberOf(const db::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QLatin1String(field));
    if (!v.isValid() || v.isNull()) return QString();
    return QString::number(v.toLongLong());
}

}  // namespace

// Accepts one to nine ASCII digits after trimming, so " 0599 " gives 599, while "-5", "1e3" and
// "1234567890" give nothing; nine digits keep the value below one billion.
std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    return t.toLongLong();
}

// Keeps only ASCII digits, so "14:05" and "1405" both give "1405".
QString qtrDigits(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128) digits += c;
    return digits;
}

// Returns the first refusal text, or empty text when the entry may be stored, checking in this
// order: day, time, call, serials and reports, locator.
QString entryRefusal(const QsoEntry& e, const QDate& contestStart)
{
    if (IsBlank(e.giorno)) return QStringLiteral("Giorno obbligatorio");
    const auto day = wholeNumber(e.giorno);
    if (!day || *day < 1 || *day > 31) return QStringLiteral("Giorno errato");
    // The day must exist in the month it falls in: a day before the start is
    // the next month's, and only within a week of the start.
    if (contestStart.isValid() && !qsoDate(contestStart, int(*day)).isValid()) return QStringLiteral("Giorno errato");
    const QString qtr = qtrDigits(e.qtr);
    if (qtr.isEmpty()) return QStringLiteral("Qtr obbligatorio");
    // "2360" is refused because 60 minutes exceeds 59, and "930" is refused because it has three
    // digits.
    if (qtr.size() != 4 || qtr.left(2).toInt() > 23 || qtr.mid(2).toInt() > 59) return QStringLiteral("Qtr errato");
    if (IsBlank(e.call)) return QStringLiteral("Call obbligatorio");
    // A serial or report that is no number is as good as none.
    for (const QString* box : {&e.progrR, &e.progrD, &e.qrkR, &e.qrkD})
        if (!wholeNumber(*box)) return QStringLiteral("Rapporti obbligatori");
    if (!CheckLocator(e.locator.trimmed())) return QStringLiteral("Locator errato");
    return QString();
}

// For example, "[Exc=AB][Exc=CD]Qso doppio (12) hi" gives exc "AB" and text "hi": only the first
// exchange tag is kept, and each pass strips any leading tags.
NoteParts splitNote(const QString& note)
{
    // Tags of earlier saves may stand more than once: all of them go.
    static const QRegularExpression exc(QStringLiteral(R"(^\[Exc=([^\]]*)\])"));
    static const QRegularExpression duplicate(QStringLiteral(R"(^Qso doppio \(\d*\) ?)"));
    NoteParts parts;
    QString rest = note;
    bool excFound = false, found = true;
    while (found) {
        found = false;
        const auto m = exc.match(rest);
        if (m.hasMatch()) {
            if (!excFound) parts.exc = m.captured(1).trimmed();
            excFound = true;
            rest.remove(0, m.capturedLength());
            found = true;
        }
        const auto d = duplicate.match(rest);
        if (d.hasMatch()) {
            rest.remove(0, d.capturedLength());
            found = true;
        }
    }
    parts.text = rest;
    return parts;
}

QString taggedNote(const QString& exc, std::optional<qint64> duplicateOf, const QString& text)
{
    QString note = text.trimmed();
    // The duplicate mark goes in first and the exchange tag in front of it, giving "[Exc=AB]Qso
    // doppio (12) hi", the order in which splitNote strips them.
    if (duplicateOf) note = kDuplicateMark + QString::number(*duplicateOf) + QStringLiteral(") ") + note;
    if (!IsBlank(exc)) note = QStringLiteral("[Exc=") + exc.trimmed() + QStringLiteral("]") + note;
    return note;
}

std::optional<qint64> duplicateSerial(db::Database& database, const QString& dateText, const QString& band,
                                      const QString& call, std::optional<qint64> except)
{
    QString sql = QStringLiteral("Select ProgrDato FROM [Contest Qso] WHERE ") + contestCondition(dateText, band) +
                  QStringLiteral(" AND Call='") + SqlQuote(call.trimmed()) + QStringLiteral("'");
    // Leaving out the entry's own serial keeps an updated QSO from counting as its own duplicate.
    if (except) sql += QStringLiteral(" AND ProgrDato<>") + QString::number(*except);
    const auto rs = database.openForwardOnly(sql);
    // Returns the serial of the first matching row; the statement sets no order.
    if (rs->eof()) return std::nullopt;
    return rs->value(0).toLongLong();
}

std::optional<LastQso> lastQso(db::Database& database, const QString& dateText, const QString& band)
{
    const QString where = QStringLiteral(" FROM [Contest Qso] WHERE ") + contestCondition(dateText, band);
    qint64 serial = 0;
    {
        const auto rs = database.openForwardOnly(QStringLiteral("SELECT max(ProgrDato)") + where);
        const QVariant v = rs->eof() ? QVariant() : rs->value(0);
        // An empty contest gives a null maximum, and so no last QSO.
        if (!v.isValid() || v.isNull()) return std::nullopt;
        serial = v.toLongLong();
    }
    LastQso last;
    last.serial = serial;
    // The day and mode come from the row with that serial; if no row is read they stay empty, but
    // the serial is still returned.
    const auto row = database.openForwardOnly(QStringLiteral("SELECT *") + where + QStringLiteral(" and ProgrDato=") +
                                              QString::number(serial));
    if (!row->eof()) {
        last.giorno = numberOf(*row, "Giorno");
        last.modo = textOf(*row, "Modo");
    }
    return last;
}

QsoOutcome qsoOutcome(db::Database& database, const QString& dateText, const QString& band,
                      const QString& contestLocator, const QsoEntry& e)
{
    QsoOutcome out;
    out.qrb = CalcQrb(contestLocator, e.locator.trimmed());
    // Points equal the QRB, for example 350 for a 350 km QSO, and drop to 0 below when the call
    // already stands in the same contest and band.
    out.punti = out.qrb;
    // A serial that is not a number gives no exclusion, so every earlier row with the call counts.
    const auto dup = duplicateSerial(database, dateText, band, e.call, wholeNumber(e.progrD));
    if (dup) out.punti = 0;
    out.note = taggedNote(e.exc, dup, e.note);
    return out;
}

void storeQso(db::Recordset& rs, const QString& dateText, const QString& band, const QsoEntry& e,
              const QsoOutcome& outcome)
{
    auto set = [&rs](const char* field, const QVariant& v) { rs.setValue(QLatin1String(field), v); };
    // Text that is not a number is stored as 0.
    auto number = [](const QString& t) { return QVariant(wholeNumber(t).value_or(0)); };
    // The time is stored as HH:MM, so "1405" and "14:05" both become "14:05".
    const QString qtr = qtrDigits(e.qtr);
    set("DataContest", contestDateFromText(dateText));
    set("Banda", band);
    set("ProgrDato", number(e.progrD));
    set("Qtr", qtr.left(2) + u':' + qtr.mid(2));
    set("Call", e.call.trimmed());
    set("Giorno", number(e.giorno));
    set("QrkDato", number(e.qrkD));
    set("QrkRicevuto", number(e.qrkR));
    set("ProgrRicevuto", number(e.progrR));
    set("Locator", e.locator.trimmed());
    set("Modo", e.modo);
    set("Note", outcome.note);
    set("Qrb", outcome.qrb);
    set("Punti", outcome.punti);
    set("Qsl", e.qsl);
    set("InLog", e.inLog);
}

QsoEntry readQso(const db::Recordset& rs)
{
    QsoEntry e;
    e.giorno = numberOf(rs, "Giorno");
    // The stored time may be a date-time value or text; either way it is shown as HH:mm.
    const QVariant qtr = rs.value(QStringLiteral("Qtr"));
    if (qtr.typeId() == QMetaType::QDateTime) e.qtr = qtr.toDateTime().time().toString(QStringLiteral("HH:mm"));
    else {
        const QString d = qtrDigits(qtr.toString());
        // Text that does not hold exactly four digits is shown as stored.
        e.qtr = d.size() == 4 ? d.left(2) + u':' + d.mid(2) : qtr.toString();
    }
    e.call = textOf(rs, "Call");
    e.qrkD = numberOf(rs, "QrkDato");
    e.progrD = numberOf(rs, "ProgrDato");
    e.qrkR = numberOf(rs, "QrkRicevuto");
    e.progrR = numberOf(rs, "ProgrRicevuto");
    e.locator = textOf(rs, "Locator");
    e.modo = textOf(rs, "Modo");
    // The note box gets the text without its tags and the exchange box gets the tag's value, so a
    // later store writes each tag once.
    const NoteParts parts = splitNote(textOf(rs, "Note"));
    e.note = parts.text;
    e.exc = parts.exc;
    const QVariant qsl = rs.value(QStringLiteral("Qsl")), inLog = rs.value(QStringLiteral("InLog"));
    // A null flag reads as unchecked.
    e.qsl = qsl.isValid() && !qsl.isNull() && qsl.toBool();
    e.inLog = inLog.isValid() && !inLog.isNull() && inLog.toBool();
    return e;
}

}  // namespace vesk::contest
