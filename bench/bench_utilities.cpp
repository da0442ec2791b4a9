// Database utilities of the main window on a large log: prefix reassignment,
// the QSL bookkeeping and the compaction, each on a fresh copy of the log per
// iteration.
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

// What each utility may take; a bare case has no limit of its own.
double limitSeconds(const std::string& name)
{
    if (name.find("/BareSqlite") != std::string::npos) return 0;
    // The compaction rewrites the whole file twice and reads its copy through.
    if (name.find("CompattaDatabase") != std::string::npos) return 60.0;
    return name.find("EveryRowRewritten") != std::string::npos ? 5.0 : 3.0;
}

struct Env {
    std::string log;  // the generated log, never written
    bool generated = false;
    fs::path folder;  // program folder of the copies
    long long qsos = 0;
} env;

// One statement on a database (the program folder's by default), outside the layer.
long long scalar(const std::string& sql, std::string path = {})
{
    sqlite3* db = nullptr;
    if (path.empty()) path = (env.folder / "VESK.MDB").string();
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
void freshCopy(const std::string& from = env.log)
{
    vesk::data::closeSharedTables();
    fs::copy_file(from, env.folder / "VESK.MDB", fs::copy_options::overwrite_existing);
}

void openProgramFolder()
{
    vesk::ProgramFolder = QString::fromStdString(env.folder.string());
    vesk::data::openSharedTables(vesk::ProgramFolder);
}

// The log with every QSO's prefix fields cleared, made once.
const std::string& clearedPrefixLog()
{
    static std::string path;
    if (path.empty()) {
        const std::string made = (env.folder / "cleared.mdb").string();
        fs::copy_file(env.log, made, fs::copy_options::overwrite_existing);
        scalar(R"(UPDATE Log SET Prefisso = NULL, "Zona CQ" = NULL, "Zona ITU" = NULL, Continente = NULL)", made);
        path = made;
    }
    return path;
}

// Times run on a fresh copy of a log per iteration; check runs untimed
// (it returns what went wrong, "" when nothing). A utility that asks first
// shows its confirmation and nothing else; one that does not, nothing.
void timed(benchmark::State& state, const std::string& from, const std::function<void()>& run,
           const std::function<std::string()>& check, bool asks = true)
{
    vesk::ui::ScriptedMessages messages;  // Yes to every question
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy(from);
        openProgramFolder();
        messages.shown.clear();
        state.ResumeTiming();
        run();
        state.PauseTiming();
        vesk::data::closeSharedTables();
        if (messages.shown.size() != (asks ? 1 : 0)) {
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

// The rewrite of every QSO's prefix fields in bare SQLite, on the program
// folder's log: the same drop of the four indexes, one UPDATE and the same
// threaded rebuild in one transaction, but one constant value per field in
// place of each call's own prefix (simpler on purpose). What the engine itself
// needs for the work.
void bareConstantRewrite()
{
    sqlite3* db = nullptr;
    const std::string path = (env.folder / "VESK.MDB").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::string sql = "PRAGMA cache_size=-250000; PRAGMA mmap_size=4294967296; BEGIN; PRAGMA secure_delete=FAST;";
    std::string rebuild = "PRAGMA cache_size=-4096; PRAGMA threads=8;";
    for (const char* index : {"Log.PrefissoBanda", "Log.ZonaCQBanda", "Log.ZonaITUBanda", "Log.ContinenteBanda"}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name=?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, index, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) {
            sql += std::string("DROP INDEX \"") + index + "\";";
            rebuild += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + std::string(";");
        }
        sqlite3_finalize(s);
    }
    sql += R"(UPDATE Log SET Prefisso='I', "Zona CQ"=15, "Zona ITU"=28, Continente='EU';)" + rebuild + "COMMIT;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string what = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("bare rewrite: " + what);
}

void registerCases()
{
    // The generated log already holds the right prefixes: a walk with few writes.
    add("AssegnaPrefissi/GeneratedLog", [](benchmark::State& state) {
        timed(state, env.log, vesk::AssegnaPrefissi,
              [] { return expectZero("QSOs with a wrong prefix", scalar(kWrongPrefix)); });
    });
    // Every QSO rewritten.
    add("AssegnaPrefissi/EveryRowRewritten", [](benchmark::State& state) {
        timed(state, clearedPrefixLog(), vesk::AssegnaPrefissi,
              [] { return expectZero("QSOs with a wrong prefix", scalar(kWrongPrefix)); });
    });
    add("AssegnaPrefissi/BareSqliteConstantRewrite", [](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            freshCopy(clearedPrefixLog());
            state.ResumeTiming();
            bareConstantRewrite();
        }
    });
    add("AggiornaLogQsl", [](benchmark::State& state) {
        timed(state, env.log, vesk::AggiornaLogQsl, [] {
            std::string what = expectZero("QSOs still due", scalar("SELECT count(*) FROM Log WHERE QslDaInviare <> 0"));
            if (what.empty())
                what = expectZero("received and not sent",
                                  scalar("SELECT count(*) FROM Log WHERE QslRicevuta <> 0 AND QslInviata = 0"));
            return what;
        });
    });
    add("CompattaDatabase", [](benchmark::State& state) {
        timed(
            state, env.log, [] { vesk::CompattaDatabase(); },
            [] {
                const std::string bak = (env.folder / "VESK.BAK").string();
                std::string what = expectZero("QSOs lost", env.qsos - scalar("SELECT count(*) FROM Log"));
                if (what.empty())
                    what = expectZero("QSOs not in VESK.BAK", env.qsos - scalar("SELECT count(*) FROM Log", bak));
                if (what.empty() && fs::exists(env.folder / "VESKNEW.MDB")) what = "VESKNEW.MDB left";
                return what;
            },
            false);
    });
    // The same copy and compaction in bare SQLite, without the check of the copy.
    add("CompattaDatabase/BareSqliteCopyAndVacuum", [](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            freshCopy();
            fs::remove(env.folder / "VESKNEW.MDB");
            const std::string log = (env.folder / "VESK.MDB").string(), copy = (env.folder / "VESKNEW.MDB").string();
            state.ResumeTiming();
            sqlite3* db = nullptr;
            sqlite3_open_v2(log.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            const std::string sql = "VACUUM INTO '" + copy + "'; VACUUM;";
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            fs::rename(copy, env.folder / "VESK.BAK");
            if (rc != SQLITE_OK) state.SkipWithError("bare compaction failed");
        }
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
        qsos = env.qsos = scalar("SELECT count(*) FROM Log");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_utilities: %s\n", e.what());
        return 1;
    }

    registerCases();
    vesk::bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nUtilities on %lld QSOs (%s)\n", qsos, env.log.c_str());
    for (const auto& [name, s] : reporter.seconds) {
        const double limit = limitSeconds(name);
        if (limit <= 0) std::printf("  %-42s %10s\n", name.c_str(), vesk::bench::human(s).c_str());
        else
            std::printf("  %-42s %10s  [< %.0f s: %s]\n", name.c_str(), vesk::bench::human(s).c_str(), limit,
                        s < limit ? "ok" : "MISSED");
    }
    for (const auto& [name, what] : reporter.errors) std::printf("  %-36s FAILED: %s\n", name.c_str(), what.c_str());

    vesk::resetSharedState();
    std::error_code ec;
    fs::remove_all(env.folder, ec);
    if (env.generated) fs::remove(env.log, ec);
    return 0;
}
