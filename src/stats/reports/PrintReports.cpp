#include "stats/reports/PrintReports.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/clock/Clock.h"
#include "platform/db/Database.h"
#include "platform/print/Printer.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "stats/StatSel.h"

#include <QDir>
#include <vector>

namespace vesk {

namespace stats {

namespace {

const QString kTitle = QStringLiteral("Stampe");

// The first row of each entity among the rows ordered by the entity, then
// confirmed first, then as they are appended (order, then QsoNr): the row
// the walk over SLog by entity and QslRicevuta keeps.
QString firstOfEachEntity(const QString& key, const QString& order)
{
    return QStringLiteral("row_number() OVER (PARTITION BY %1 ORDER BY QslRicevuta,%2,QsoNr) = 1").arg(key, order);
}

// Rewrites each note to its reference, or deletes the row.
void extractReferences(db::Database& db, const QString& text)
{
    std::vector<std::pair<qint64, QString>> keep;
    std::vector<qint64> drop;
    {
        db::Statement st = db.prepare(QStringLiteral("SELECT rowid, Note FROM SLog"));
        QString reference;
        while (st.step()) {
            if (noteReference(st.text(1), text, &reference)) keep.emplace_back(st.integer(0), reference);
            else drop.push_back(st.integer(0));
        }
    }
    db::Statement upd = db.prepare(QStringLiteral("UPDATE SLog SET Note=?1 WHERE rowid=?2"));
    for (const auto& [id, reference] : keep) {
        upd.bind(1, reference).bind(2, id);
        upd.exec();
        upd.reset();
    }
    db::Statement del = db.prepare(QStringLiteral("DELETE FROM SLog WHERE rowid=?1"));
    for (qint64 id : drop) {
        del.bind(1, id);
        del.exec();
        del.reset();
    }
}

}  // namespace

const QVector<PrintReport>& printReports()
{
    static const QVector<PrintReport> reports = {
        {QStringLiteral("cmPLog"), QStringLiteral("PLOG"), QString(), QStringLiteral("DataQso"), Reduction::None,
         QString(), QStringLiteral("StampaLog")},
        {QStringLiteral("cmPSquare"), QStringLiteral("ZONE"), QStringLiteral("Locator<>''"), QStringLiteral("Locator"),
         Reduction::Square, QStringLiteral("Locator"), QStringLiteral("StampaSquare")},
        {QStringLiteral("cmPPrefissi"), QStringLiteral("PREFISSO"), QStringLiteral("Prefisso<>''"),
         QStringLiteral("Prefisso"), Reduction::Field, QStringLiteral("Prefisso"), QStringLiteral("StampaPrefissi")},
        {QStringLiteral("cmPContinenti"), QStringLiteral("CONTINENTE"), QStringLiteral("Continente<>''"),
         QStringLiteral("Continente"), Reduction::Field, QStringLiteral("Continente"),
         QStringLiteral("StampaContinenti")},
        {QStringLiteral("cmPZone"), QStringLiteral("ZONE"), QStringLiteral("[Zona CQ]<>0"), QStringLiteral("[Zona CQ]"),
         Reduction::Field, QStringLiteral("[Zona CQ]"), QStringLiteral("StampaZone")},
        {QStringLiteral("cmPCountry"), QStringLiteral("COUNTRY"), QStringLiteral("Country<>''"),
         QStringLiteral("Country,QslRicevuta"), Reduction::Field, QStringLiteral("Country"),
         QStringLiteral("StampaCountry")},
        {QStringLiteral("cmPProvincie"), QStringLiteral("PROVINCIE"), QStringLiteral("Provincia<>''"),
         QStringLiteral("Provincia"), Reduction::Field, QStringLiteral("Provincia"), QStringLiteral("StampaProvincie")},
        {QStringLiteral("cmPNote"), QStringLiteral("NOTE"), QString(), QStringLiteral("Note"), Reduction::Note,
         QStringLiteral("Note"), QStringLiteral("StampaNote")},
    };
    return reports;
}

const PrintReport* printReport(const QString& command)
{
    for (const PrintReport& r : printReports())
        if (r.command == command) return &r;
    return nullptr;
}

QString reportSelection(const PrintReport& report, const QString& selection)
{
    if (report.condition.isEmpty()) return selection;
    if (IsBlank(selection)) return QStringLiteral("WHERE ") + report.condition;
    return selection + QStringLiteral(" AND ") + report.condition;
}

QString noteTextOf(const QString& selection)
{
    static const QString marker = QStringLiteral("Note LIKE '*");
    const qsizetype start = selection.indexOf(marker);
    if (start < 0) return QString();
    const qsizetype from = start + marker.size();
    qsizetype end = selection.indexOf(u'*', from);
    if (end < 0) end = selection.size();
    QString text = selection.mid(from, end - from);
    text.replace(QStringLiteral("''"), QStringLiteral("'"));
    text.replace(QStringLiteral("[[]"), QStringLiteral("["));
    return text;
}

bool noteReference(const QString& note, const QString& text, QString* reference)
{
    const qsizetype at = note.indexOf(text, 0, Qt::CaseSensitive);
    if (at < 0) return false;
    const qsizetype close = note.indexOf(u']', at);
    if (close < 0) return false;
    *reference = note.mid(at, close - at);
    return true;
}

int fillSLog(db::Database& db, const PrintReport& report, const QString& selection)
{
    db::Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM SLog"));
    const QString selected = reportSelection(report, selection);
    // The award reports append only the row each entity keeps: copying every
    // selected QSO and deleting all but one per entity costs seconds on a
    // large log.
    QString key;
    if (report.reduction == Reduction::Field) key = report.field;
    else if (report.reduction == Reduction::Square) key = QStringLiteral("substr(Locator,1,4) COLLATE NOCASE");
    if (report.reduction == Reduction::None) {
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log ") + selected + QStringLiteral(" ORDER BY ") +
                   report.order);
    } else if (key.isEmpty()) {
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log ") + selected + QStringLiteral(" ORDER BY ") +
                   report.order + QStringLiteral(",QsoNr"));
    } else {
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log WHERE QsoNr IN (SELECT QsoNr FROM (SELECT QsoNr, ") +
                   firstOfEachEntity(key, report.order) + QStringLiteral(" AS Keep FROM Log ") + selected +
                   QStringLiteral(") WHERE Keep) ORDER BY ") + report.order + QStringLiteral(",QsoNr"));
    }
    if (report.reduction == Reduction::Note) {
        extractReferences(db, noteTextOf(selection));
        db.execute(QStringLiteral("DELETE FROM SLog WHERE rowid IN (SELECT rowid FROM (SELECT rowid, "
                                  "row_number() OVER (PARTITION BY Note ORDER BY QslRicevuta,rowid) = 1 AS Keep "
                                  "FROM SLog) WHERE NOT Keep)"));
    }
    int rows = 0;
    {
        db::Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM SLog"));
        if (count.step()) rows = int(count.integer(0));
    }
    tx.commit();
    return rows;
}

QString reportFile(bool vertical)
{
    return QDir(ProgramFolder).filePath(vertical ? QStringLiteral("logv.rpt") : QStringLiteral("logo.rpt"));
}

bool runPrintReport(const PrintReport& report)
{
    const StatSelResult chosen = runStatSel(report.kind, true);
    if (chosen.selection == kCancel || !MainDatabase) return false;
    if (report.reduction == Reduction::None) SelectionFilter = chosen.selection;

    report::Layout layout;
    QString failure;
    if (!report::loadLayout(reportFile(chosen.vertical), &layout, &failure)) {
        ui::msgBox(failure, ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    QString destination;
    bool toFile = false;
    {
        ui::WaitCursor wait;
        try {
            fillSLog(*MainDatabase, report, chosen.selection);
        } catch (const db::DbError& e) {
            failure = QStringLiteral(" %1 - %2").arg(e.number()).arg(e.text());
        }
        if (failure.isEmpty()) {
            auto printer = print::openPrinter(ProgramFolder, report.document);
            report::PrinterSink sink(*printer);
            try {
                report::printTable(*MainDatabase, QStringLiteral("SLog"), layout, sink, clock::today());
            } catch (const db::DbError& e) {
                failure = QStringLiteral(" %1 - %2").arg(e.number()).arg(e.text());
            }
            printer->endDoc();
            if (failure.isEmpty() && !printer->ok()) failure = printer->errorString();
            destination = printer->destination();
            toFile = destination.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
        }
    }
    if (!failure.isEmpty()) {
        ui::msgBox(failure, ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    ui::msgBox(toFile ? QStringLiteral("Stampa salvata nel file %1").arg(QDir::toNativeSeparators(destination))
                      : QStringLiteral("Stampa inviata a %1").arg(destination),
               ui::Buttons::Ok, ui::Icon::Information, kTitle);
    return true;
}

}  // namespace stats

void registerReports(ui::Registry& registry)
{
    for (const stats::PrintReport& r : stats::printReports()) {
        const QString command = r.command;
        registry.command(command, [command] {
            if (const stats::PrintReport* report = stats::printReport(command)) stats::runPrintReport(*report);
        });
    }
}

}  // namespace vesk
