// Database utilities of the main window on a large log: prefix reassignment
// and the QSL bookkeeping, each on a fresh copy of the log per iteration.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_utilities
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is written
// into the temp folder first and removed afterwards.

#include "BenchReport.h"
#include "GenLog.h"
#include "app/DbUtilities.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/ui/Messages.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double kLimitSeconds = 3.0;

struct Env {
    std::string log;  // the generated log, never written
    bool generated = false;
    fs::path folder;  // program folder of the copies
} env;

// One statement on the program folder's database, outside the layer.
long long scalar(const std::string& sql)
{
    sqlite3* db = nullptr;
    const std::string path = (env.folder / "VESK.MDB").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt* s = nullptr;
    long long v = 0;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    }
    const std::string err = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + err);
    return v;
}

// A fresh copy of the log as the program folder's VESK.MDB.
void freshCopy()
{
    vesk::data::closeSharedTables();
    fs::copy_file(env.log, env.folder / "VESK.MDB", fs::copy_options::overwrite_existing);
}

void openProgramFolder()
{
    vesk::ProgramFolder = QString::fromStdString(env.folder.string());
    vesk::data::openSharedTables(vesk::ProgramFolder);
}

// Times run on a fresh copy per iteration; prepare and check run untimed
// (check returns what went wrong, "" when nothing).
void timed(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& run,
           const std::function<std::string()>& check)
{
    vesk::ui::ScriptedMessages messages;  // Yes to every question
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy();
        if (prepare) prepare();
        openProgramFolder();
        messages.shown.clear();
        state.ResumeTiming();
        run();
        state.PauseTiming();
        vesk::data::closeSharedTables();
        if (messages.shown.size() != 1) {
            state.SkipWithError(messages.shown.isEmpty()
                                    ? "no confirmation asked"
                                    : ("message: " + messages.shown.last().text.toStdString()).c_str());
            state.ResumeTiming();
            break;
        }
        if (const std::string what = check(); !what.empty()) {
            state.SkipWithError(what.c_str());
            state.ResumeTiming();
            break;
        }
        state.ResumeTiming();
    }
}

void add(const char* name, std::function<void(benchmark::State&)> body)
{
    benchmark::RegisterBenchmark(name,
                                 [body](benchmark::State& state) {
                                     try {
                                         body(state);
                                     } catch (const std::exception& e) {
                                         state.SkipWithError(e.what());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

std::string expectZero(const char* what, long long n)
{
    return n == 0 ? std::string() : std::string(what) + ": " + std::to_string(n);
}

// QSOs whose prefix fields match no Prefissi row.
const char* const kWrongPrefix = R"(SELECT count(*) FROM Log WHERE (Prefisso, "Zona CQ", "Zona ITU", Continente) NOT IN
    (SELECT substr(Prefisso, 1, 5), "Zona CQ", "Zona ITU", Continente FROM Prefissi))";

void registerCases()
{
    // The generated log already holds the right prefixes: a walk with few writes.
    add("AssegnaPrefissi/GeneratedLog", [](benchmark::State& state) {
        timed(state, nullptr, vesk::AssegnaPrefissi,
              [] { return expectZero("QSOs with a wrong prefix", scalar(kWrongPrefix)); });
    });
    // Every QSO rewritten.
    add("AssegnaPrefissi/EveryRowRewritten", [](benchmark::State& state) {
        timed(
            state,
            [] { scalar(R"(UPDATE Log SET Prefisso = NULL, "Zona CQ" = NULL, "Zona ITU" = NULL, Continente = NULL)"); },
            vesk::AssegnaPrefissi, [] { return expectZero("QSOs with a wrong prefix", scalar(kWrongPrefix)); });
    });
    add("AggiornaLogQsl", [](benchmark::State& state) {
        timed(state, nullptr, vesk::AggiornaLogQsl, [] {
            std::string what = expectZero("QSOs still due", scalar("SELECT count(*) FROM Log WHERE QslDaInviare <> 0"));
            if (what.empty())
                what = expectZero("received and not sent",
                                  scalar("SELECT count(*) FROM Log WHERE QslRicevuta <> 0 AND QslInviata = 0"));
            return what;
        });
    });
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    long long qsos = 0;
    try {
        const std::string tag = "vesk-bench-utilities-" + std::to_string(getpid());
        env.folder = fs::temp_directory_path() / tag;
        fs::create_directories(env.folder);
        env.log = vesk::genlog::benchLog(VESK_STARTER_DB, "vesk-bench-util", env.generated);
        freshCopy();
        qsos = scalar("SELECT count(*) FROM Log");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_utilities: %s\n", e.what());
        return 1;
    }

    registerCases();
    vesk::bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nUtilities on %lld QSOs (%s)\n", qsos, env.log.c_str());
    for (const auto& [name, s] : reporter.seconds)
        std::printf("  %-36s %10s  [< %.0f s: %s]\n", name.c_str(), vesk::bench::human(s).c_str(), kLimitSeconds,
                    s < kLimitSeconds ? "ok" : "MISSED");
    for (const auto& [name, what] : reporter.errors) std::printf("  %-36s FAILED: %s\n", name.c_str(), what.c_str());

    vesk::resetSharedState();
    std::error_code ec;
    fs::remove_all(env.folder, ec);
    if (env.generated) fs::remove(env.log, ec);
    return 0;
}
