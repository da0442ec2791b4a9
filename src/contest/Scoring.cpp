#include "contest/Scoring.h"

#include "common/Geography.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "platform/db/Database.h"
#include "platform/db/JetText.h"

#include <cmath>

namespace vesk::contest {

namespace {

const QString kDuplicateMark = QStringLiteral("Qso doppio");
const QString kExchangeTag = QStringLiteral("[Exc=");

QString textOf(const db::Statement& s, int i) { return s.isNull(i) ? QString() : s.text(i); }

}  // namespace

std::vector<ContestQso> readContestQsos(db::Database& db, const QString& dateText, const QString& band, bool markedOnly)
{
    QString sql = QStringLiteral(
                      "SELECT ProgrDato,Giorno,QrkDato,QrkRicevuto,ProgrRicevuto,Qrb,Punti,Banda,Qtr,Call,Locator,Modo,"
                      "Note,Qsl,InLog FROM [Contest Qso] WHERE ") +
                  contestCondition(dateText, band);
    if (markedOnly) sql += QStringLiteral(" AND InLog");
    sql += QStringLiteral(" ORDER BY rowid");
    db::Statement s = db.prepare(sql, db::Sql::Dialect);
    std::vector<ContestQso> out;
    while (s.step()) {
        ContestQso q;
        q.progrDato = s.value(0);
        q.giorno = s.value(1);
        q.qrkDato = s.value(2);
        q.qrkRicevuto = s.value(3);
        q.progrRicevuto = s.value(4);
        q.qrb = s.value(5);
        q.punti = s.value(6);
        q.banda = textOf(s, 7);
        q.qtr = textOf(s, 8);
        q.call = textOf(s, 9);
        q.locator = textOf(s, 10);
        q.modo = textOf(s, 11);
        q.note = textOf(s, 12);
        q.qsl = !s.isNull(13) && s.integer(13) != 0;
        q.inLog = !s.isNull(14) && s.integer(14) != 0;
        out.push_back(std::move(q));
    }
    return out;
}

qint64 countContestQsos(db::Database& db, const QString& dateText, const QString& band)
{
    db::Statement s =
        db.prepare(QStringLiteral("SELECT count(*) FROM [Contest Qso] WHERE ") + contestCondition(dateText, band),
                   db::Sql::Dialect);
    return s.step() ? s.integer(0) : 0;
}

bool isDuplicate(const QString& note) { return note.contains(kDuplicateMark); }

QString exchangeOf(const QString& note)
{
    const int tag = note.indexOf(kExchangeTag);
    if (tag < 0) return QString();
    const int start = tag + kExchangeTag.size();
    const int end = note.indexOf(u']', start);
    if (end < 0) return QString();
    return note.mid(start, end - start);
}

QString squareOf(const QString& locator) { return locator.left(4); }

QString countryOf(const QString& call)
{
    if (!PrefissiTable) return QString();
    QString country, prefix;
    FindPrefisso(call, country, prefix);
    return country;
}

ContestScore ScoreContest(db::Database& db, const QString& dateText, const QString& band, const Multipliers& kinds)
{
    return scoreQsos(db, readContestQsos(db, dateText, band), kinds);
}

namespace {

db::Database& emptied(db::Database& db)
{
    db.execute(QStringLiteral("delete from ContestWWL"));
    db.execute(QStringLiteral("delete from ContestDXC"));
    db.execute(QStringLiteral("delete from ContestExc"));
    return db;
}

}  // namespace

WorkTables::WorkTables(db::Database& db)
    : square_(emptied(db).prepare(QStringLiteral("INSERT OR IGNORE INTO ContestWWL (WWL) VALUES (?1)"))),
      country_(db.prepare(QStringLiteral("INSERT OR IGNORE INTO ContestDXC (Country) VALUES (?1)"))),
      exchange_(db.prepare(QStringLiteral("INSERT OR IGNORE INTO ContestExc (Exc) VALUES (?1)")))
{
}

bool WorkTables::add(db::Statement& insert, const QString& value)
{
    insert.reset();
    insert.bind(1, value);
    return insert.exec() > 0;
}

ContestScore scoreQsos(db::Database& db, const std::vector<ContestQso>& qsos, const Multipliers& kinds)
{
    ContestScore r;
    // One transaction: thousands of single-row inserts, one disk sync.
    db::Transaction work(db);
    WorkTables tables(db);
    for (const ContestQso& q : qsos) {
        const double qrb = q.qrb.toDouble();
        r.QrbTotale += qrb;
        r.PuntiTotali += q.punti.toDouble();
        ++r.TotaleQso;
        if (!isDuplicate(q.note)) ++r.QsoValidi;
        if (qrb > r.QrbMax) {
            r.QrbMax = qrb;
            r.QsoMaxQrb = q.progrDato.toLongLong();
            r.CallMaxQrb = q.call;
            r.LocatorMaxQrb = q.locator;
        }
        tables.addSquare(squareOf(q.locator));
        const QString country = countryOf(q.call);
        if (!country.isEmpty()) tables.addCountry(country);
        const QString exchange = exchangeOf(q.note);
        if (!exchange.isEmpty()) tables.addExchange(exchange);
    }

    auto count = [&db](const char* table) {
        db::Statement s = db.prepare(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
        return s.step() ? s.integer(0) : 0;
    };
    r.NrSquare = count("ContestWWL");
    r.NrCountry = count("ContestDXC");
    r.NrExch = count("ContestExc");
    work.commit();

    r.Moltiplicatore =
        (kinds.squares ? r.NrSquare : 0) + (kinds.countries ? r.NrCountry : 0) + (kinds.exchanges ? r.NrExch : 0);
    if (r.Moltiplicatore == 0) r.Moltiplicatore = 1;
    r.PunteggioTotale = r.PuntiTotali * double(r.Moltiplicatore);
    return r;
}

QString plainNumber(double v)
{
    if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

qint64 averagePoints(const ContestScore& score)
{
    if (score.TotaleQso == 0) return 0;
    return qint64(std::floor(score.PunteggioTotale / score.TotaleQso));
}

QDate parseContestDate(const QString& dateText)
{
    const auto parsed = db::parseDateText(dateText.trimmed());
    return parsed ? parsed->date() : QDate();
}

QDate qsoDate(const QDate& start, int day)
{
    if (!start.isValid()) return QDate();
    QDate month(start.year(), start.month(), 1);
    const bool nextMonth = day < start.day();
    if (nextMonth) month = month.addMonths(1);
    if (day < 1 || day > month.daysInMonth()) return QDate();
    const QDate date(month.year(), month.month(), day);
    if (nextMonth && start.daysTo(date) > kMonthEndCrossingDays) return QDate();
    return date;
}

}  // namespace vesk::contest
