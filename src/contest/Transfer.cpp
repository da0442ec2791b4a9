#include "contest/Transfer.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/Scoring.h"
#include "platform/db/Database.h"
#include "platform/db/JetText.h"
#include "platform/diag/Diagnostics.h"
#include "platform/ui/Messages.h"

#include <QTime>

namespace vesk::contest {

namespace {

QTime parseQtr(const QString& qtr)
{
    const QString t = qtr.trimmed();
    for (const char* form : {"H:mm", "H:mm:ss", "HHmm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(form));
        if (time.isValid()) return time;
    }
    return QTime();
}

QString describe(const ContestQso& q) { return QStringLiteral("%1 (n. %2)").arg(q.call, FieldText(q.progrDato)); }

}  // namespace

QString logMode(const QString& mode, const QStringList& modi)
{
    const QString m = mode.trimmed();
    for (const QString& known : modi)
        if (!m.isEmpty() && known.trimmed().compare(m, Qt::CaseInsensitive) == 0) return known;
    return QStringLiteral("SSB");
}

QString logReport(const QVariant& report, const QVariant& serial)
{
    const QString r = (FieldText(report) + QStringLiteral("   ")).left(3);
    return r + QString::number(serial.toLongLong()).rightJustified(3, u'0');
}

TransferOutcome transferMarked(db::Database& db, const QString& dateText, const QString& band, const QString& name)
{
    TransferOutcome out;
    const std::vector<ContestQso> marked = readContestQsos(db, dateText, band, true);
    if (marked.empty()) return out;

    const QDate start = parseContestDate(dateText);
    db::Statement header =
        db.prepare(QStringLiteral("SELECT Frequenza,Potenza FROM Contest WHERE ") + contestCondition(dateText, band),
                   db::Sql::Dialect);
    if (!start.isValid() || !header.step())
        throw TransferError{
            QStringLiteral("il contest del %1 sulla banda %2 non è più in archivio").arg(dateText, band.trimmed())};
    const QVariant frequenza = header.value(0), potenza = header.value(1);

    QStringList modi;
    for (db::Statement m = db.prepare(QStringLiteral("SELECT Modo FROM Modi ORDER BY Codice")); m.step();)
        modi << FieldText(m.value(0));

    db::Transaction transaction(db);
    db::Statement known = db.prepare(
        QStringLiteral("SELECT Qra,Qth,Provincia FROM Log WHERE Call=?1 ORDER BY Call,DataQso,QsoNr LIMIT 1"));
    db::Statement present =
        db.prepare(QStringLiteral("SELECT 1 FROM Log WHERE DataQso=?1 AND Call=?2 AND Banda=?3 LIMIT 1"));
    db::Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO Log (DataQso,Call,Qra,Qth,Provincia,Country,Prefisso,\"Zona CQ\",\"Zona ITU\",Continente,"
        "Locator,Qrb,Banda,Frequenza,Potenza,Modo,QrkDato,QrkRicevuto,QslDaInviare,Note) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20)"));

    for (const ContestQso& q : marked) {
        const QDate day = q.giorno.isNull() ? QDate() : qsoDate(start, q.giorno.toInt());
        const QTime time = parseQtr(q.qtr);
        if (!day.isValid() || !time.isValid())
            throw TransferError{QStringLiteral("il qso con %1 ha un giorno o un'ora non validi").arg(describe(q))};
        const QString dataQso = db::toIsoText(QDateTime(day, time));

        present.reset();
        present.bind(1, dataQso).bind(2, q.call).bind(3, q.banda);
        if (present.step()) {
            ++out.skipped;
            continue;
        }

        QVariant qra, qth, provincia;
        known.reset();
        known.bind(1, q.call);
        if (known.step()) {
            qra = known.value(0);
            qth = known.value(1);
            provincia = known.value(2);
        }

        QString country, prefix;
        QVariant zonaCq, zonaItu, continente, prefisso;
        if (PrefissiTable) {
            FindPrefisso(q.call, country, prefix);
            if (!IsBlank(prefix)) {
                prefisso = prefix;
                // FindPrefisso leaves the prefix table on the prefix's first entry.
                zonaCq = PrefissiTable->value(QStringLiteral("Zona CQ"));
                zonaItu = PrefissiTable->value(QStringLiteral("Zona ITU"));
                continente = PrefissiTable->value(QStringLiteral("Continente"));
            }
        }

        insert.reset();
        insert.bind(1, dataQso).bind(2, q.call).bind(3, qra).bind(4, qth).bind(5, provincia);
        insert.bind(6, country).bind(7, prefisso).bind(8, zonaCq).bind(9, zonaItu).bind(10, continente);
        insert.bind(11, q.locator).bind(12, q.qrb).bind(13, q.banda).bind(14, frequenza).bind(15, potenza);
        insert.bind(16, logMode(q.modo, modi));
        insert.bind(17, logReport(q.qrkDato, q.progrDato)).bind(18, logReport(q.qrkRicevuto, q.progrRicevuto));
        insert.bind(19, q.qsl ? -1 : 0).bind(20, name);
        insert.exec();
        ++out.copied;
    }

    db.execute(QStringLiteral("UPDATE [Contest Qso] Set InLog=False,Qsl=False WHERE ") +
                   contestCondition(dateText, band) + QStringLiteral(" AND InLog"),
               true);
    transaction.commit();
    out.status = TransferOutcome::Done;
    return out;
}

TransferOutcome TransferContestQso(const QString& dateText, const QString& band, const QString& name)
{
    TransferOutcome out;
    if (!MainDatabase) return out;
    try {
        db::Statement marked =
            MainDatabase->prepare(QStringLiteral("SELECT count(*) FROM [Contest Qso] WHERE ") +
                                      contestCondition(dateText, band) + QStringLiteral(" AND InLog"),
                                  db::Sql::Dialect);
        if (!marked.step() || marked.integer(0) == 0) return out;
        if (ui::msgBox(QStringLiteral("Vuoi inserire i qso nel Log ?"), ui::Buttons::YesNo, ui::Icon::Question) !=
            ui::Answer::Yes) {
            out.status = TransferOutcome::Declined;
            return out;
        }
        out = transferMarked(*MainDatabase, dateText, band, name);
    } catch (const TransferError& e) {
        out.status = TransferOutcome::Failed;
        out.error = e.text;
    } catch (const db::DbError& e) {
        out.status = TransferOutcome::Failed;
        out.error =
            e.isWriteFailure() ? WriteFailureText(e) : QStringLiteral("errore %1 - %2").arg(e.number()).arg(e.text());
    }
    if (out.status == TransferOutcome::Failed) {
        qCWarning(lcContest) << "contest transfer failed:" << out.error;
        ui::msgBox(QStringLiteral("Qso non inseriti nel Log: %1.\nNessun qso è stato inserito; "
                                  "i qso restano segnati per il Log.")
                       .arg(out.error),
                   ui::Buttons::Ok, ui::Icon::Critical);
    } else if (out.status == TransferOutcome::Done && out.skipped > 0) {
        ui::msgBox(QStringLiteral("Qso inseriti nel Log: %1.\nQso già presenti nel Log, non inseriti: %2.")
                       .arg(out.copied)
                       .arg(out.skipped),
                   ui::Buttons::Ok, ui::Icon::Information);
    }
    return out;
}

}  // namespace vesk::contest
