// The award windows on a big log: each window opened (filter, grouped query
// read, walk, grid model filled) against the same statements run with bare
// SQLite on the same file.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_stats
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is
// generated in a temporary program folder.
//
// Each window runs on two selections:
//   Menu  what the statistics menu gives when the operator confirms at once
//         (band "  2 m", SSB, every propagation kind; Italy for the
//         provinces, the word IOTA for the notes)
//   All   the whole log (Italy for the provinces, IOTA for the notes)
// The bare case runs the grouped query as the layer translates it (the notes
// window also refills its scratch table the same way) and reads every row.
// The summary adds the Country window on the menu's selection as the first
// call in a fresh process (the program runs itself again, three times), the
// wait the operator has for the first award window after start-up.

#include "BareStmt.h"
#include "BenchLog.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Messages.h"
#include "stats/AwardWindow.h"
#include "stats/Selection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;

namespace {

sqlite3* bare = nullptr;

// Statements on the bare connection.
struct Stmt : bench::BareStmt {
    template <class Sql>
    explicit Stmt(const Sql& sql) : BareStmt(bare, sql)
    {
    }
};

void bareExec(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(bare, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// Reads every row of a statement in the layer's form.
long long bareRows(const QString& jetSql)
{
    Stmt s(db::dialect::translate(jetSql));
    long long n = 0;
    const int columns = sqlite3_column_count(s.s);
    while (s.step()) {
        for (int i = 0; i < columns; ++i) benchmark::DoNotOptimize(sqlite3_column_text(s.s, i));
        ++n;
    }
    return n;
}

struct Window {
    std::string name;
    std::function<AwardWindow*()> make;
    QString (*grouped)(const QString& filtro);
    bool listAll = false;
};

QString countryQuery(const QString& f)
{
    return "SELECT Country,QslRicevuta FROM Log " + f + " GROUP BY Country,QslRicevuta ORDER BY Country,QslRicevuta";
}

const std::vector<Window> kWindows = {
    {"SField", [] { return new SField; },
     [](const QString& f) {
         return "SELECT Left(Locator,2) as Field,QslRicevuta FROM Log " + f +
                " GROUP BY Left(Locator,2),QslRicevuta ORDER BY Left(Locator,2),QslRicevuta";
     }},
    {"SSQuare", [] { return new SSQuare; },
     [](const QString& f) {
         return "SELECT Left(Locator,4) as Square,QslRicevuta FROM Log " + f +
                " GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta";
     }},
    {"SPrefissi", [] { return new SPrefissi; },
     [](const QString& f) {
         return "SELECT Prefisso,QslRicevuta,Country FROM Log " + f +
                " GROUP BY Prefisso,QslRicevuta,Country ORDER BY Prefisso,QslRicevuta";
     }},
    {"SContinenti", [] { return new SContinenti; },
     [](const QString& f) {
         return "SELECT Continente,QslRicevuta FROM Log " + f +
                " GROUP BY Continente,QslRicevuta ORDER BY Continente,QslRicevuta";
     }},
    {"SZone", [] { return new SZone; },
     [](const QString& f) {
         return "SELECT [Zona CQ],QslRicevuta FROM Log " + f +
                " GROUP BY [Zona CQ],QslRicevuta ORDER BY [Zona CQ],QslRicevuta";
     }},
    {"SCountry", [] { return new SCountry; }, countryQuery},
    {"SCountryAll", [] { return new SCountry; }, countryQuery, true},
    {"SProvincie", [] { return new SProvincie; },
     [](const QString& f) {
         return "SELECT Country,Provincia,QslRicevuta FROM Log " + f +
                " GROUP BY Country,Provincia,QslRicevuta ORDER BY Provincia,QslRicevuta";
     }},
    {"SNote", [] { return new SNote; },
     [](const QString&) {
         return QStringLiteral(
             "SELECT Note,QslRicevuta FROM SNote GROUP BY Note,QslRicevuta ORDER BY Note,QslRicevuta");
     }},
};

// The selection of a window's menu item confirmed at once, or the whole log.
QString selectionFor(const std::string& window, bool menu)
{
    stats::SelectionInput in;
    if (menu) {
        in.banda = QStringLiteral("  2 m");
        in.modi = {QStringLiteral("SSB")};
        for (auto rs =
                 MainDatabase->openSnapshot(QStringLiteral("select Propagazione from Propagazione order by Codice"));
             !rs->eof(); rs->moveNext())
            in.propagazioni << rs->value(0).toString();
        in.propagazioniListed = int(in.propagazioni.size());
    }
    if (window == "SProvincie") in.country = QStringLiteral("I    Italy");
    if (window == "SNote") in.note = QStringLiteral("IOTA");
    return stats::buildSelection(in);
}

// The notes window's scratch-table refill, bare.
void bareNoteRefill(const QString& filtro)
{
    const QString word = stats::noteWord(filtro);
    bareExec(QStringLiteral("BEGIN"));
    bareExec(QStringLiteral("DELETE FROM SNote"));
    bareExec(db::dialect::translate(QStringLiteral("INSERT INTO SNote SELECT Note,QslRicevuta FROM Log ") + filtro));
    std::vector<std::pair<long long, std::optional<QString>>> changes;
    {
        Stmt rows(QStringLiteral("SELECT rowid,Note FROM SNote"));
        while (rows.step())
            changes.emplace_back(
                sqlite3_column_int64(rows.s, 0),
                stats::noteReference(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 1))),
                                     word));
    }
    Stmt update(QStringLiteral("UPDATE SNote SET Note=?1 WHERE rowid=?2"));
    Stmt remove(QStringLiteral("DELETE FROM SNote WHERE rowid=?1"));
    for (const auto& [rowid, reference] : changes) {
        if (reference) {
            const QByteArray text = reference->toUtf8();
            sqlite3_bind_text(update.s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update.s, 2, rowid);
            sqlite3_step(update.s);
            sqlite3_reset(update.s);
        } else {
            sqlite3_bind_int64(remove.s, 1, rowid);
            sqlite3_step(remove.s);
            sqlite3_reset(remove.s);
        }
    }
    bareExec(QStringLiteral("COMMIT"));
}

std::vector<bench::Comparison> comparisons;
long long logSize = 0;

void registerCases()
{
    for (const Window& w : kWindows) {
        for (const bool menu : {true, false}) {
            const std::string name = w.name + (menu ? "/Menu" : "/All");
            const std::string base = w.name == "SCountryAll" ? "SCountry" : w.name;
            const QString selection = selectionFor(base, menu);
            benchmark::RegisterBenchmark((name + "/Window").c_str(), [w, selection](benchmark::State& state) {
                int rows = 0;
                for (auto _ : state) {
                    SelectionFilter = selection;
                    ListAll = w.listAll ? 1 : 0;
                    std::unique_ptr<AwardWindow> window(w.make());
                    window->load();
                    rows = window->model()->entityCount();
                    if (!window->Filtro.startsWith(QStringLiteral("WHERE"))) state.SkipWithError("no filter");
                }
                state.counters["rows"] = rows;
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/BareSqlite").c_str(), [w, selection, base](benchmark::State& state) {
                // The window's filter, as the window fixes it.
                SelectionFilter = selection;
                ListAll = 0;
                std::unique_ptr<AwardWindow> probe(w.make());
                probe->load();
                const QString filtro = probe->Filtro;
                if (std::getenv("VESK_BENCH_EXPLAIN")) {
                    const QString sql = db::dialect::translate(w.grouped(filtro));
                    std::printf("%s\n", sql.toUtf8().constData());
                    Stmt plan("EXPLAIN QUERY PLAN " + sql);
                    while (plan.step())
                        std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(plan.s, 3)));
                }
                long long rows = 0;
                for (auto _ : state) {
                    if (base == "SNote") bareNoteRefill(filtro);
                    rows = bareRows(w.grouped(filtro));
                }
                state.counters["rows"] = double(rows);
            })->Unit(benchmark::kMillisecond);
            comparisons.push_back({name, "Window", "BareSqlite", 1.5, 1.0});
        }
    }
}

}  // namespace

// Cases timed again as the first call in a fresh process: the first award
// window the operator opens after start-up.
const std::vector<std::string> kFirstCalls = {"SCountry/Menu/Window", "SCountry/Menu/BareSqlite"};

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool firstCall = bench::isFirstCallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QTemporaryDir folder;
    ui::ScriptedMessages messages;
    try {
        if (!folder.isValid()) throw std::runtime_error("no temporary folder");
        // A first-call child works on its parent's copy of the log, read by nothing before its case.
        const QString programFolder = firstCall ? bench::firstCallFolder() : folder.path();
        const QString path = firstCall ? QDir(programFolder).filePath(QStringLiteral("VESK.MDB"))
                                       : bench::prepareLog(folder.path(), VESK_STARTER_DB);
        if (firstCall) {
            QSettings::setDefaultFormat(QSettings::IniFormat);
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("settings"));
        }
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the log copy");
        // The bare connection in the state the layer's is in.
        sqlite3_exec(bare, "PRAGMA cache_size=-65536; PRAGMA mmap_size=4294967296", nullptr, nullptr, nullptr);
        db::registerDialectFunctions(bare);
        data::openSharedTables(programFolder);
        if (!firstCall) {
            logSize = MainDatabase->openSnapshot(QStringLiteral("SELECT count(*) FROM Log"))->value(0).toLongLong();
            // Every page of the log read once, so that no case pays for the first reads from disk.
            bareRows(QStringLiteral("SELECT max(Note),max(Locator) FROM Log"));
            MainDatabase->openForwardOnly(QStringLiteral("SELECT max(Note),max(Locator) FROM Log"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_stats: %s\n", e.what());
        return 1;
    }
    registerCases();
    bench::Reporter reporter(true);
    if (firstCall) bench::dropPageCacheIfAsked();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (firstCall) {
        bench::reportFirstCall(reporter);
        resetSharedState();
        sqlite3_close(bare);
        return 0;
    }
    const bench::FirstCalls firstCalls = bench::timeFirstCalls(kFirstCalls, folder.path());
    std::printf("\nAward windows on %lld QSOs, CPU time per opening\n", logSize);
    bench::printComparisons(reporter, comparisons, {}, firstCalls);
    if (!messages.shown.isEmpty())
        std::printf("messages shown: %s\n", messages.texts().join(QStringLiteral(" / ")).toUtf8().constData());
    resetSharedState();
    sqlite3_close(bare);
    return 0;
}
