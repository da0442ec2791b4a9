// The worked grids on a large log: a full search of the worked-by-band window
// (new call and new locator: every row and band, the bearing line), a search
// with a new call and the same locator, and a key typed in the log window's
// call box with both grids open and fed. Beside the first two the same
// statements run with bare SQLite, prepared once, on a connection with the
// same page cache; the summary gives the ratios and the limits. Before each
// search of the window the file is written to, so that the window counts
// afresh instead of answering from the counts it keeps while the log is
// unchanged.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_worked
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is
// generated into a temporary program folder.

#include "BareStmt.h"
#include "BenchLog.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "log/LogForm.h"
#include "platform/db/Database.h"
#include "platform/db/RawHandle.h"
#include "platform/settings/Settings.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/worked/Hrd.h"
#include "stats/worked/HrdMode.h"
#include "stats/worked/WorkedGrids.h"
#include "stats/worked/WorkedLogic.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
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

struct Station {
    std::string call, locator;
};

struct Env {
    QTemporaryDir folder;
    std::vector<std::string> bands;
    Station a, b;
    long long qsos = 0;
} env;

// ---- the same statements with bare SQLite ----

// The row conditions, in row order; the zones are integers.
const char* const kRowCondition[] = {"\"Call\"=?1",      "substr(\"Locator\", 1, 4)=?1 COLLATE NOCASE",
                                     "\"Country\"=?1",   "\"Prefisso\"=?1",
                                     "\"Zona CQ\"=?1",   "\"Zona ITU\"=?1",
                                     "\"Continente\"=?1"};

struct BareGrid {
    std::vector<std::unique_ptr<Stmt>> confirmed, worked;
    Stmt prefix{R"(SELECT Prefisso, "Zona CQ", "Zona ITU", Continente, Country FROM Prefissi WHERE Prefisso>=?1
                   ORDER BY Prefisso, "Zona CQ", "Zona ITU", Continente, Country LIMIT 1)"};
    Stmt country{"SELECT Country, Descrizione, Locator FROM Country WHERE Country=?1"};
    BareGrid()
    {
        for (const char* c : kRowCondition) {
            const std::string head =
                std::string("SELECT EXISTS(SELECT 1 FROM \"Log\" WHERE ") + c + " AND \"Banda\"=?2";
            confirmed.push_back(std::make_unique<Stmt>(head + " AND \"QslRicevuta\"=-1)"));
            worked.push_back(std::make_unique<Stmt>(head + ")"));
        }
    }
    static bool exists(Stmt& s, const std::string& key, bool integer, const std::string& band)
    {
        sqlite3_reset(s.s);
        if (integer) sqlite3_bind_int(s.s, 1, std::atoi(key.c_str()));
        else sqlite3_bind_text(s.s, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(s.s, 2, band.data(), int(band.size()), SQLITE_STATIC);
        return s.step() && sqlite3_column_int(s.s, 0) != 0;
    }
    int countRow(int row, const std::string& key)
    {
        int cells = 0;
        const bool integer = row == 4 || row == 5;
        for (const std::string& band : env.bands) {
            if (exists(*confirmed[row], key, integer, band)) cells += 2;
            else if (exists(*worked[row], key, integer, band)) cells += 1;
        }
        return cells;
    }
    // The call's rows: its prefix entry, its country, six rows counted.
    int callRows(const std::string& call)
    {
        std::size_t i = 1;
        while (i < call.size() && !std::isdigit(static_cast<unsigned char>(call[i]))) ++i;
        while (i < call.size() && std::isdigit(static_cast<unsigned char>(call[i]))) ++i;
        const std::string key = call.substr(0, i);
        sqlite3_reset(prefix.s);
        sqlite3_bind_text(prefix.s, 1, key.data(), int(key.size()), SQLITE_STATIC);
        int cells = countRow(0, call);
        if (!prefix.step() || prefix.text(0) != key) return cells;
        const std::string p = prefix.text(0), cq = prefix.text(1), itu = prefix.text(2), cont = prefix.text(3),
                          country = prefix.text(4);
        sqlite3_reset(this->country.s);
        sqlite3_bind_text(this->country.s, 1, country.data(), int(country.size()), SQLITE_STATIC);
        if (this->country.step()) benchmark::DoNotOptimize(this->country.text(2));
        cells += countRow(2, country) + countRow(3, p) + countRow(4, cq) + countRow(5, itu) + countRow(6, cont);
        return cells;
    }
};

void pickStations()
{
    Stmt n("SELECT count(*) FROM Log");
    n.step();
    env.qsos = sqlite3_column_int64(n.s, 0);
    Stmt bands("SELECT Banda FROM UserRTX ORDER BY Frequenza");
    while (bands.step()) env.bands.push_back(bands.text(0));
    // Two often-worked stations in different squares.
    Stmt s("SELECT Call, max(Locator) FROM Log WHERE length(Locator)=6 GROUP BY Call ORDER BY count(*) DESC LIMIT 50");
    while (s.step()) {
        const Station st{s.text(0), s.text(1)};
        if (env.a.call.empty()) env.a = st;
        else if (st.locator.substr(0, 4) != env.a.locator.substr(0, 4)) {
            env.b = st;
            break;
        }
    }
    if (env.b.call.empty()) throw std::runtime_error("no two stations in different squares");
}

Hrd* hrd() { return qobject_cast<Hrd*>(ui::WindowRegistry::instance().shared(kinds::Hrd)); }

void search(Hrd* w, const Station& s, const std::string& locator)
{
    w->findChild<QLineEdit*>(QStringLiteral("CallQso"))->setText(QString::fromStdString(s.call));
    w->findChild<QLineEdit*>(QStringLiteral("Locator"))->setText(QString::fromStdString(locator));
    w->cmSearch_Click();
}

// A write to the file, outside the timing: what the window kept goes.
void touchFile(benchmark::State& state)
{
    state.PauseTiming();
    MainDatabase->execute(QStringLiteral("UPDATE UserRTX SET FilenameDX=FilenameDX"));
    state.ResumeTiming();
}

void registerCases()
{
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("FullSearch/Layer", [](benchmark::State& state) {
        Hrd* w = hrd();
        bool odd = false;
        for (auto _ : state) {
            touchFile(state);
            const Station& s = (odd = !odd) ? env.a : env.b;
            search(w, s, s.locator);
        }
    })->Unit(kMillisecond);
    benchmark::RegisterBenchmark("FullSearch/BareSqlite", [](benchmark::State& state) {
        BareGrid g;
        bool odd = false;
        for (auto _ : state) {
            const Station& s = (odd = !odd) ? env.a : env.b;
            benchmark::DoNotOptimize(g.callRows(s.call) + g.countRow(1, s.locator.substr(0, 4)));
        }
    })->Unit(kMillisecond);
    // The full search's database work alone, without the window.
    benchmark::RegisterBenchmark("FullSearch/Statements", [](benchmark::State& state) {
        worked::WorkedCounter counter;
        bool odd = false;
        for (auto _ : state) {
            touchFile(state);
            const Station& s = (odd = !odd) ? env.a : env.b;
            const QString call = QString::fromStdString(s.call), locator = QString::fromStdString(s.locator);
            db::Transaction reads(*MainDatabase);  // as the window counts
            const worked::WorkedCounter::Batch batch(counter);
            const worked::CallEntities e = worked::lookupCall(call);
            int cells = 0;
            for (int row = worked::RowCall; row <= worked::RowContinent; ++row) {
                const QString key = worked::countKey(worked::Row(row), e, call, locator);
                for (const std::string& band : env.bands)
                    cells += int(counter.cell(worked::Row(row), key, QString::fromStdString(band), std::nullopt));
            }
            reads.commit();
            benchmark::DoNotOptimize(cells);
        }
    })->Unit(kMillisecond);
    benchmark::RegisterBenchmark("NewCall/Layer", [](benchmark::State& state) {
        Hrd* w = hrd();
        bool odd = false;
        for (auto _ : state) {
            touchFile(state);
            search(w, (odd = !odd) ? env.a : env.b, env.a.locator);
        }
    })->Unit(kMillisecond);
    benchmark::RegisterBenchmark("NewCall/BareSqlite", [](benchmark::State& state) {
        BareGrid g;
        bool odd = false;
        for (auto _ : state) benchmark::DoNotOptimize(g.callRows(((odd = !odd) ? env.a : env.b).call));
    })->Unit(kMillisecond);
    // One key in the log window's call box: its own lookups, then both grids fed.
    benchmark::RegisterBenchmark("LogKeystrokeBothGrids/Window", [](benchmark::State& state) {
        auto& windows = ui::WindowRegistry::instance();
        settings::save("HrdMode", "ModiUsati", "SSB,CW,FM,");
        settings::save("HrdMode", "BandaUsata", QString::fromStdString(env.bands.front()));
        windows.showShared(kinds::Hrd);
        windows.showShared(kinds::HrdMode);
        QWidget* log = windows.showNew(kinds::Log);
        auto* worked = log->findChild<QAction*>(QStringLiteral("cmWorked"));
        if (!worked->isChecked()) worked->trigger();
        auto* callBox = log->findChild<QLineEdit*>(QStringLiteral("CallQso"));
        log->findChild<QLineEdit*>(QStringLiteral("Locator"))->setText(QString::fromStdString(env.a.locator));
        const QString a = QString::fromStdString(env.a.call), b = QString::fromStdString(env.b.call);
        bool odd = false;
        for (auto _ : state) {
            touchFile(state);
            callBox->setText((odd = !odd) ? a : b);
        }
        log->close();
    })->Unit(kMillisecond);
}

void printSummary(const bench::Reporter& r)
{
    std::printf("\nWorked grids on %lld QSOs, %zu bands; stations %s %s and %s %s (CPU time)\n", env.qsos,
                env.bands.size(), env.a.call.c_str(), env.a.locator.c_str(), env.b.call.c_str(), env.b.locator.c_str());
    bench::printComparisons(
        r, {{"FullSearch", "Layer", "BareSqlite", 2.0, 0.020}, {"NewCall", "Layer", "BareSqlite", 2.0, 0.010}});
    if (const auto t = r.time("LogKeystrokeBothGrids/Window"))
        std::printf("  LogKeystrokeBothGrids %10s  [< 30 ms: %s]\n", bench::human(*t).c_str(),
                    *t < 0.030 ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        if (!env.folder.isValid()) throw std::runtime_error("no temporary folder");
        const QString path = bench::prepareLog(env.folder.path(), VESK_STARTER_DB);
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the log copy");
        data::openSharedTables(env.folder.path());
        // The same page cache as the layer's connection: the ratios then measure the layer alone.
        {
            sqlite3_stmt* size = nullptr;
            sqlite3_prepare_v2(db::rawHandle(*MainDatabase), "PRAGMA cache_size", -1, &size, nullptr);
            if (sqlite3_step(size) == SQLITE_ROW) {
                const std::string sql = "PRAGMA cache_size=" + std::to_string(sqlite3_column_int64(size, 0));
                sqlite3_exec(bare, sql.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_finalize(size);
        }
        pickStations();
        registerLogWindows();
        registerWorkedGrids();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_worked: %s\n", e.what());
        return 1;
    }

    registerCases();
    bench::Reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);

    ui::WindowRegistry::instance().reset();
    resetSharedState();
    sqlite3_close(bare);
    return 0;
}
