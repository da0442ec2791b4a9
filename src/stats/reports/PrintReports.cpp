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

// Confirmed QSOs first, as QslRicevuta sorts (True is -1).
const QString kConfirmedFirst = QStringLiteral("(CASE WHEN QslRicevuta<0 THEN 0 WHEN QslRicevuta=0 THEN 1 ELSE 2 END)");

// The QsoNr of the row each entity keeps: the first of the entity's rows
// ordered confirmed first and then as they are appended. An entity's rows
// share their append order but for the QsoNr (and, for squares, the
// locator), so one grouped pass finds it: the least of the order written as
// one number (or text) that ends in the QsoNr.
QString keptQsos(const PrintReport& report, const QString& selected)
{
    if (report.reduction == Reduction::Square)
        // A scan of the table: the square index would fetch every row on its own.
        return QStringLiteral(
                   "SELECT CAST(substr(min(%1 || lower(Locator) || char(1) || printf('%015d',QsoNr)),-15) "
                   "AS INTEGER) FROM Log NOT INDEXED %2 GROUP BY substr(Locator,1,4) COLLATE NOCASE")
            .arg(kConfirmedFirst, selected);
    return QStringLiteral("SELECT min(%1*1099511627776+QsoNr) % 1099511627776 FROM Log %2 GROUP BY %3")
        .arg(kConfirmedFirst, selected, report.field);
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
         QString(), QStringLiteral("StampaLog"), QStringLiteral("Elenco QSO")},
        {QStringLiteral("cmPSquare"), QStringLiteral("ZONE"), QStringLiteral("Locator<>''"), QStringLiteral("Locator"),
         Reduction::Square, QStringLiteral("Locator"), QStringLiteral("StampaSquare"), QStringLiteral("Square")},
        {QStringLiteral("cmPPrefissi"), QStringLiteral("PREFISSO"), QStringLiteral("Prefisso<>''"),
         QStringLiteral("Prefisso"), Reduction::Field, QStringLiteral("Prefisso"), QStringLiteral("StampaPrefissi"),
         QStringLiteral("Prefissi (WPX)")},
        {QStringLiteral("cmPContinenti"), QStringLiteral("CONTINENTE"), QStringLiteral("Continente<>''"),
         QStringLiteral("Continente"), Reduction::Field, QStringLiteral("Continente"),
         QStringLiteral("StampaContinenti"), QStringLiteral("Continenti (WAC)")},
        {QStringLiteral("cmPZone"), QStringLiteral("ZONE"), QStringLiteral("[Zona CQ]<>0"), QStringLiteral("[Zona CQ]"),
         Reduction::Field, QStringLiteral("[Zona CQ]"), QStringLiteral("StampaZone"), QStringLiteral("Zone (WAZ)")},
        {QStringLiteral("cmPCountry"), QStringLiteral("COUNTRY"), QStringLiteral("Country<>''"),
         QStringLiteral("Country,QslRicevuta"), Reduction::Field, QStringLiteral("Country"),
         QStringLiteral("StampaCountry"), QStringLiteral("Country (DXCC)")},
        {QStringLiteral("cmPProvincie"), QStringLiteral("PROVINCIE"), QStringLiteral("Provincia<>''"),
         QStringLiteral("Provincia"), Reduction::Field, QStringLiteral("Provincia"), QStringLiteral("StampaProvincie"),
         QStringLiteral("Provincie")},
        {QStringLiteral("cmPNote"), QStringLiteral("NOTE"), QString(), QStringLiteral("Note"), Reduction::Note,
         QStringLiteral("Note"), QStringLiteral("StampaNote"), QStringLiteral("Personalizzata con Note")},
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
    if (report.reduction == Reduction::None) {
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log ") + selected + QStringLiteral(" ORDER BY ") +
                   report.order);
    } else if (report.reduction == Reduction::Note) {
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log ") + selected + QStringLiteral(" ORDER BY ") +
                   report.order + QStringLiteral(",QsoNr"));
    } else {
        // Only the row each entity keeps is appended: copying every selected
        // QSO and deleting all but one per entity costs seconds on a large log.
        db.execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log WHERE QsoNr IN (") + keptQsos(report, selected) +
                   QStringLiteral(") ORDER BY ") + report.order + QStringLiteral(",QsoNr"));
    }
    if (report.reduction == Reduction::Note) {
        extractReferences(db, noteTextOf(selection));
        db.execute(
            QStringLiteral("DELETE FROM SLog WHERE rowid IN (SELECT rowid FROM (SELECT rowid, "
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

QString reportTitle(const PrintReport& report, const QString& selection)
{
    if (report.reduction != Reduction::Note) return report.title;
    const QString text = noteTextOf(selection);
    return text.isEmpty() ? report.title : report.title + QStringLiteral(" (") + text + u')';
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
    layout.report = reportTitle(report, chosen.selection);
    QString outcome;
    {
        ui::WaitCursor wait;
        try {
            fillSLog(*MainDatabase, report, chosen.selection);
        } catch (const db::DbError& e) {
            failure = DbErrorText(e);
        }
        if (failure.isEmpty()) {
            auto printer = print::openPrinter(ProgramFolder, report.document);
            report::PrinterSink sink(*printer);
            try {
                report::printTable(*MainDatabase, QStringLiteral("SLog"), layout, sink, clock::today());
            } catch (const db::DbError& e) {
                failure = DbErrorText(e);
            }
            printer->endDoc();
            if (failure.isEmpty() && !printer->ok()) failure = printer->errorString();
            outcome = print::outcomeText(*printer);
        }
    }
    if (!failure.isEmpty()) {
        ui::msgBox(failure, ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    ui::msgBox(outcome, ui::Buttons::Ok, ui::Icon::Information, kTitle);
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
