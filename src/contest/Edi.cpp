#include "contest/Edi.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/Scoring.h"
#include "platform/db/Database.h"
#include "platform/db/JetText.h"
#include "platform/diag/Diagnostics.h"
#include "platform/file/WholeFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QRegularExpression>
#include <cmath>

namespace vesk::contest {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Val of a typed number; "" when nothing was typed.
QString typedNumber(const QString& text) { return IsBlank(text) ? QString() : plainNumber(db::valOf(text)); }

// A value placed in a ";"-separated list: its own ";" and line breaks would shift the fields.
QString field(const QString& value)
{
    QString v = value;
    v.replace(u';', u',');
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

// A value on a header line: a line break would start a line of its own.
QString oneLine(const QString& value)
{
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

// A remark line never starts a section: its leading "[" becomes "(".
QString remarkLine(const QString& line)
{
    QString l = line;
    const qsizetype first = l.indexOf(QRegularExpression(QStringLiteral("\\S")));
    if (first >= 0 && l.at(first) == u'[') l[first] = u'(';
    return l;
}

QString serial(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toLongLong()).rightJustified(4, u'0');
}

QString qtrDigits(const QString& qtr)
{
    QString t = qtr.trimmed();
    t.remove(u':');
    return t;
}

// The date of a QSO's day, or the contest's year and month with the day as given.
QString dayText(const QDate& start, const QVariant& day, const char* form)
{
    const QDate d = day.isNull() ? QDate() : qsoDate(start, day.toInt());
    if (d.isValid()) return d.toString(QLatin1String(form));
    const QString month = start.toString(QLatin1String(form)).chopped(2);
    return month + QString::number(day.toInt()).rightJustified(2, u'0');
}

QString countedLine(const char* key, qint64 count, bool counts)
{
    return QLatin1String(key) + QString::number(count) + QStringLiteral(";0;") +
           (counts ? QString::number(count) : QStringLiteral("1"));
}

}  // namespace

QString reg1TestBand(double mhz)
{
    static const struct {
        double from, to;
        const char* name;
    } bands[] = {
        {50, 54, "50 MHz"},          {70, 71, "70 MHz"},          {144, 148, "144 MHz"},       {430, 440, "432 MHz"},
        {1240, 1300, "1,3 GHz"},     {2300, 2450, "2,3 GHz"},     {3300, 3500, "3,4 GHz"},     {5650, 5850, "5,7 GHz"},
        {10000, 10500, "10 GHz"},    {24000, 24250, "24 GHz"},    {47000, 47200, "47 GHz"},    {75500, 81000, "76 GHz"},
        {119980, 123000, "120 GHz"}, {134000, 149000, "144 GHz"}, {241000, 250000, "248 GHz"},
    };
    for (const auto& b : bands)
        if (mhz >= b.from && mhz <= b.to) return QLatin1String(b.name);
    // Outside the contest bands: the whole megahertz.
    return QString::number(qint64(std::floor(mhz))) + QStringLiteral(" MHz");
}

QString reg1TestModeCode(const QString& mode)
{
    static const struct {
        const char* mode;
        const char* code;
    } codes[] = {{"SSB", "1"}, {"USB", "1"},  {"LSB", "1"},  {"CW", "2"}, {"AM", "5"},
                 {"FM", "6"},  {"RTTY", "7"}, {"SSTV", "8"}, {"ATV", "9"}};
    const QString m = mode.trimmed();
    for (const auto& c : codes)
        if (m.compare(QLatin1String(c.mode), Qt::CaseInsensitive) == 0) return QLatin1String(c.code);
    return QStringLiteral("0");
}

QString ediFileName(const QString& call)
{
    QString name = call;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!keep) c = u'_';
    }
    return name + QStringLiteral(".txt");
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i)
            if (kHighTable[i] == u && u != 0) byte = char(0x80 + i);
        out.append(byte);
    }
    return out;
}

QStringList ediLines(db::Database& db, const HeaderValues& h, const QString& postalCode)
{
    const QString dateText = contestDateText(h.date);
    const std::vector<ContestQso> qsos = readContestQsos(db, dateText, h.band);
    if (qsos.empty()) return {};

    QString band;
    {
        db::Statement rtx = db.prepare(QStringLiteral("SELECT Frequenza FROM UserRTX WHERE Banda=?1"));
        rtx.bind(1, h.band);
        if (rtx.step() && !rtx.isNull(0)) band = reg1TestBand(rtx.real(0));
    }

    QStringList l;
    const QString call = oneLine(h.call), rtxName = oneLine(h.rtx);
    l << QStringLiteral("[REG1TEST;1]") << QStringLiteral("TName=") + oneLine(h.name)
      << QStringLiteral("TDate=") + h.date.toString(QStringLiteral("yyyyMMdd")) + u';' +
             dayText(h.date, qsos.back().giorno, "yyyyMMdd")
      << QStringLiteral("PCall=") + call << QStringLiteral("PWWLo=") + oneLine(h.locator) << QStringLiteral("PExch=")
      << QStringLiteral("PAdr1=") + oneLine(h.stationQth) + QStringLiteral(" (") + oneLine(h.stationProvince) + u')'
      << QStringLiteral("PAdr2=") << QStringLiteral("PSect=") + oneLine(h.category) << QStringLiteral("PBand=") + band
      << QStringLiteral("PClub=") << QStringLiteral("RName=") + call << QStringLiteral("RAdr1=") + oneLine(h.address)
      << QStringLiteral("RAdr2=") << QStringLiteral("RPoCo=") + oneLine(postalCode)
      << QStringLiteral("RCity=") + oneLine(h.qth) << QStringLiteral("RCoun=Italy") << QStringLiteral("RPhon=")
      << QStringLiteral("RHBBS=") << QStringLiteral("MOpe1=") << QStringLiteral("MOpe2=")
      << QStringLiteral("STXEq=") + rtxName << QStringLiteral("SPowe=") + typedNumber(h.power)
      << QStringLiteral("SRXEq=") + rtxName << QStringLiteral("SAnte=") + oneLine(h.antenna)
      << QStringLiteral("SAntH=") + typedNumber(h.height);

    const ContestScore s = scoreQsos(db, qsos, Multipliers{h.moltSquare, h.moltCountry, h.moltExch});
    l << QStringLiteral("CQSOs=%1;1").arg(s.QsoValidi) << QStringLiteral("CQSOP=") + plainNumber(s.PuntiTotali)
      << countedLine("CWWLs=", s.NrSquare, h.moltSquare) << QStringLiteral("CWWLB=0")
      << countedLine("CExcs=", s.NrExch, h.moltExch) << QStringLiteral("CExcB=0")
      << countedLine("CDXCs=", s.NrCountry, h.moltCountry) << QStringLiteral("CDXCB=0")
      << QStringLiteral("CToSc=") + plainNumber(s.PunteggioTotale)
      << QStringLiteral("CODXC=") + field(s.CallMaxQrb) + u';' + field(s.LocatorMaxQrb) + u';' + plainNumber(s.QrbMax)
      << QStringLiteral("[Remarks]");
    // The note trimmed of blanks, one line per line it holds.
    QString note = h.note;
    while (note.startsWith(u' ')) note.remove(0, 1);
    while (note.endsWith(u' ')) note.chop(1);
    for (const QString& line : note.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) l << remarkLine(line);
    l << QStringLiteral("[QSORecords;%1]").arg(s.TotaleQso);

    // The flags "N": first record of its exchange, square, country. The work
    // tables collect what was written so far.
    db::Transaction work(db);
    WorkTables tables(db);
    auto flag = [](bool isNew) { return isNew ? QStringLiteral("N") : QString(); };
    for (const ContestQso& q : qsos) {
        const QString exchange = exchangeOf(q.note);
        const QString newExchange = exchange.isEmpty() ? QString() : flag(tables.addExchange(exchange));
        // An empty square is a square too: the tally counts it.
        const QString newSquare = flag(tables.addSquare(squareOf(q.locator)));
        const QString country = countryOf(q.call);
        const QString newCountry = country.isEmpty() ? QString() : flag(tables.addCountry(country));
        const QStringList record = {dayText(h.date, q.giorno, "yyMMdd"),
                                    qtrDigits(q.qtr),
                                    field(q.call),
                                    reg1TestModeCode(q.modo),
                                    FieldText(q.qrkDato),
                                    serial(q.progrDato),
                                    FieldText(q.qrkRicevuto),
                                    serial(q.progrRicevuto),
                                    field(exchange),
                                    field(q.locator),
                                    q.punti.isNull() ? QString() : QString::number(q.punti.toLongLong()),
                                    newExchange,
                                    newSquare,
                                    newCountry,
                                    isDuplicate(q.note) ? QStringLiteral("D") : QString()};
        l << record.join(u';');
    }
    work.commit();
    return l;
}

EdiOutcome writeEdi(db::Database& db, const HeaderValues& header, const QString& folder, const QString& postalCode)
{
    EdiOutcome out;
    const QStringList lines = ediLines(db, header, postalCode);
    if (lines.isEmpty()) return out;
    out.path = QDir(folder).filePath(ediFileName(header.call));
    QByteArray bytes;
    for (const QString& line : lines) bytes += toWindows1252(line) + "\r\n";
    // Written whole or not at all: an older file stays until the new one is complete.
    file::Failure refused = file::Failure::None;
    if (!file::writeWhole(out.path, bytes, &refused)) {
        out.status = EdiOutcome::Failed;
        out.error = file::failureText(refused, out.path);
        return out;
    }
    out.status = EdiOutcome::Written;
    return out;
}

QString ediPostalCode() { return settings::get(QStringLiteral("Contest"), QStringLiteral("RPoCo")); }

EdiOutcome ExportContest(const HeaderValues& header)
{
    EdiOutcome out;
    if (!MainDatabase) return out;
    {
        ui::WaitCursor wait;
        try {
            out = writeEdi(*MainDatabase, header, ProgramFolder, ediPostalCode());
        } catch (const db::DbError& e) {
            out.status = EdiOutcome::Failed;
            out.error = e.isWriteFailure() ? WriteFailureText(e)
                                           : QStringLiteral("errore %1 - %2").arg(e.number()).arg(e.text());
        }
    }
    if (out.status == EdiOutcome::Failed) {
        qCWarning(lcContest) << "EDI file not written:" << out.path << out.error;
        ui::msgBox(
            QStringLiteral("File del contest non scritto:\n%1\n%2")
                .arg(QDir::toNativeSeparators(out.path.isEmpty() ? ediFileName(header.call) : out.path), out.error),
            ui::Buttons::Ok, ui::Icon::Critical);
    } else if (out.status == EdiOutcome::Written) {
        ui::msgBox(QStringLiteral("File del contest scritto:\n%1").arg(QDir::toNativeSeparators(out.path)),
                   ui::Buttons::Ok, ui::Icon::Information);
    }
    return out;
}

}  // namespace vesk::contest
