// Hot database paths of the log window, through the record-set layer and with
// bare SQLite calls on the same file; the summary gives the layer/bare ratios.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_db
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is written
// into the temp folder first and removed afterwards. Google Benchmark flags
// (--benchmark_filter=Seek, --benchmark_repetitions=3 ...) work as usual.

#include "GenLog.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using vesk::db::Database;

namespace {

// ---- Bare SQLite ------------------------------------------------------------

struct Bare {
    sqlite3* db = nullptr;

    sqlite3_stmt* prepare(const std::string& sql) const
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
        return s;
    }
    // True when the statement gives at least one row.
    bool any(const std::string& sql) const
    {
        sqlite3_stmt* s = prepare(sql);
        const bool row = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_finalize(s);
        return row;
    }
};

using StmtPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

long long cacheSize(sqlite3* db)
{
    StmtPtr s(Bare{db}.prepare("PRAGMA cache_size"), sqlite3_finalize);
    return sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -2000;
}

std::string text(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? p : "";
}

// ---- The log under test and the keys the cases cycle through -----------------

struct WorkedProbe {
    std::string call, band;
    long long qsoNr;
};
struct SquareProbe {
    std::string square, band;
};

struct Env {
    std::string path;
    bool generated = false;
    long long qsos = 0;
    std::unique_ptr<Database> db;
    Bare bare;
    std::vector<std::string> calls;  // some of them not in the log
    std::vector<WorkedProbe> worked;
    std::vector<SquareProbe> squares;
    std::map<std::string, std::string> faults;  // case -> what the layer got wrong
};
Env env;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The statements of the log window, in its dialect and in SQLite's own.
QString workedSql(const WorkedProbe& p, bool confirmed)
{
    return QStringLiteral("select Call from Log where Call='%1'%2 and Banda='%3' and QsoNr<>%4")
        .arg(q(p.call), confirmed ? QStringLiteral(" and QslRicevuta=true") : QString(), q(p.band))
        .arg(p.qsoNr);
}
std::string bareWorkedSql(const WorkedProbe& p, bool confirmed)
{
    return "select Call from Log where Call='" + p.call + "'" + (confirmed ? " and QslRicevuta=-1" : "") + " and Banda='" +
           p.band + "' and QsoNr<>" + std::to_string(p.qsoNr);
}
QString squareSql(const SquareProbe& p)
{
    return QStringLiteral("select Call from Log where Locator like '%1*' and Banda='%2'").arg(q(p.square), q(p.band));
}
std::string bareSquareSql(const SquareProbe& p)
{
    std::string next = p.square;
    ++next.back();
    return "select Call from Log where Locator >= '" + p.square + "' AND Locator < '" + next + "' and Banda='" + p.band + "'";
}
const char* const kSeekSql = R"(SELECT rowid,* FROM "Log" WHERE "Call"=? ORDER BY "Call","DataQso",rowid LIMIT 1)";
constexpr int kQraColumn = 5;  // rowid, QsoNr, DataQso, Call, Manager, Qra
const char* const kWorkedBound = "select Call from Log where Call=? and QslRicevuta=-1 and Banda=? and QsoNr<>?";
const char* const kWorkedAnyBound = "select Call from Log where Call=? and Banda=? and QsoNr<>?";
const char* const kSquareBound = "select Call from Log where Locator >= ? AND Locator < ? and Banda=?";
const char* const kLogSql = "SELECT * FROM Log ORDER BY DataQso,QsoNr";

void bindText(sqlite3_stmt* s, int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC); }

// Keys spread over the whole log; every other probe asks for another band, so
// that worked and new calls and squares alternate.
void loadProbes()
{
    const Bare& b = env.bare;
    StmtPtr count(b.prepare("SELECT count(*), max(QsoNr) FROM Log"), sqlite3_finalize);
    sqlite3_step(count.get());
    env.qsos = sqlite3_column_int64(count.get(), 0);
    const long long step = std::max(1LL, sqlite3_column_int64(count.get(), 1) / 500);
    std::vector<std::string> bands;
    {
        StmtPtr s(b.prepare("SELECT Banda FROM UserRTX ORDER BY Frequenza"), sqlite3_finalize);
        while (sqlite3_step(s.get()) == SQLITE_ROW) bands.push_back(text(s.get(), 0));
    }
    StmtPtr s(b.prepare("SELECT Call, Banda, QsoNr, substr(Locator, 1, 4) FROM Log WHERE QsoNr >= ? ORDER BY QsoNr LIMIT 1"),
              sqlite3_finalize);
    for (int i = 0; i < 500; ++i) {
        sqlite3_reset(s.get());
        sqlite3_bind_int64(s.get(), 1, (i + 1) * step);
        if (sqlite3_step(s.get()) != SQLITE_ROW) break;
        const std::string call = text(s.get(), 0), band = text(s.get(), 1), square = text(s.get(), 3);
        const std::string other = bands.empty() ? band : bands[std::size_t(i) % bands.size()];
        env.calls.push_back(i % 10 == 9 ? "Q" + std::to_string(i) + "ZZ" : call);
        env.worked.push_back({call, i % 2 ? other : band, sqlite3_column_int64(s.get(), 2)});
        if (square.size() == 4) env.squares.push_back({square, i % 2 ? other : band});
    }
    env.squares.push_back({"JN45", "  2 m"});
    if (env.calls.empty()) throw std::runtime_error("the log is empty");
}

// ---- Checks: the layer must answer as SQLite does before it is timed ----------

void fault(const std::string& name, const std::string& what)
{
    if (!env.faults.count(name)) env.faults[name] = what;
}

void checkLayer()
{
    Database& db = *env.db;
    const Bare& b = env.bare;
    try {
        auto t = db.openTable("Log");
        t->setIndex("Call");
        StmtPtr s(b.prepare(kSeekSql), sqlite3_finalize);
        for (const auto& c : env.calls) {
            sqlite3_reset(s.get());
            bindText(s.get(), 1, c);
            const bool found = sqlite3_step(s.get()) == SQLITE_ROW;
            t->seek("=", {q(c)});
            if (t->noMatch() == found)
                fault("SeekCall", "seek \"=\" Call " + c + ": noMatch " + (found ? "true, the call is in the log" : "false, the call is not in the log"));
            else if (found && t->value("Qra").toString().toStdString() != text(s.get(), kQraColumn))
                fault("SeekCall", "seek \"=\" Call " + c + ": Qra " + t->value("Qra").toString().toStdString() + ", expected " + text(s.get(), kQraColumn));
        }
    } catch (const std::exception& e) {
        fault("SeekCall", e.what());
    }
    try {
        for (const auto& p : env.worked)
            for (bool confirmed : {true, false}) {
                const bool expected = b.any(bareWorkedSql(p, confirmed));
                if (db.openSnapshot(workedSql(p, confirmed))->eof() == expected)
                    fault("WorkedConfirmed", workedSql(p, confirmed).toStdString() + ": eof " + (expected ? "true, expected false" : "false, expected true"));
            }
    } catch (const std::exception& e) {
        fault("WorkedConfirmed", e.what());
    }
    try {
        for (const auto& p : env.squares) {
            const bool expected = b.any(bareSquareSql(p));
            if (db.openSnapshot(squareSql(p))->eof() == expected)
                fault("SquareLike", squareSql(p).toStdString() + ": eof " + (expected ? "true, expected false" : "false, expected true"));
        }
    } catch (const std::exception& e) {
        fault("SquareLike", e.what());
    }
    try {
        StmtPtr s(b.prepare(kLogSql), sqlite3_finalize);
        sqlite3_step(s.get());
        auto rs = db.openDynaset(kLogSql);
        if (rs->value("Call").toString().toStdString() != text(s.get(), 2))
            fault("OpenLogDynaset", std::string("first row of ") + kLogSql + ": Call " + rs->value("Call").toString().toStdString() + ", expected " + text(s.get(), 2));
        rs->moveLast();
        if (rs->recordCount() != env.qsos)
            fault("LogDynasetLast", "recordCount after moveLast " + std::to_string(rs->recordCount()) + ", expected " + std::to_string(env.qsos));
    } catch (const std::exception& e) {
        fault("OpenLogDynaset", e.what());
        fault("LogDynasetLast", e.what());
    }
}

// ---- Cases ----------------------------------------------------------------------

using Body = std::function<void(benchmark::State&)>;

// Runs a case unless the layer failed its check; layer errors end the case.
void add(const std::string& name, const std::string& variant, benchmark::TimeUnit unit, Body body)
{
    benchmark::RegisterBenchmark((name + "/" + variant).c_str(), [name, body](benchmark::State& state) {
        if (auto it = env.faults.find(name); it != env.faults.end()) {
            state.SkipWithError(("layer fault: " + it->second).c_str());
            return;
        }
        try {
            body(state);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    })->Unit(unit);
}

void registerCases()
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;

    add("SeekCall", "Layer", kMicrosecond, [](benchmark::State& state) {
        auto t = env.db->openTable("Log");
        t->setIndex("Call");
        std::size_t i = 0;
        for (auto _ : state) {
            t->seek("=", {q(env.calls[i++ % env.calls.size()])});
            if (!t->noMatch()) benchmark::DoNotOptimize(t->value("Qra"));
        }
    });
    add("SeekCall", "BareSqlite", kMicrosecond, [](benchmark::State& state) {
        StmtPtr s(env.bare.prepare(kSeekSql), sqlite3_finalize);
        std::size_t i = 0;
        for (auto _ : state) {
            sqlite3_reset(s.get());
            bindText(s.get(), 1, env.calls[i++ % env.calls.size()]);
            if (sqlite3_step(s.get()) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(s.get(), kQraColumn));
        }
    });

    // Per keystroke: confirmed on the band, and worked on the band.
    add("WorkedConfirmed", "Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const auto& p = env.worked[i++ % env.worked.size()];
            benchmark::DoNotOptimize(env.db->openSnapshot(workedSql(p, true))->eof());
            benchmark::DoNotOptimize(env.db->openSnapshot(workedSql(p, false))->eof());
        }
    });
    add("WorkedConfirmed", "BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const auto& p = env.worked[i++ % env.worked.size()];
            benchmark::DoNotOptimize(env.bare.any(bareWorkedSql(p, true)));
            benchmark::DoNotOptimize(env.bare.any(bareWorkedSql(p, false)));
        }
    });
    add("WorkedConfirmed", "BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        StmtPtr conf(env.bare.prepare(kWorkedBound), sqlite3_finalize), any(env.bare.prepare(kWorkedAnyBound), sqlite3_finalize);
        std::size_t i = 0;
        for (auto _ : state) {
            const auto& p = env.worked[i++ % env.worked.size()];
            for (sqlite3_stmt* s : {conf.get(), any.get()}) {
                sqlite3_reset(s);
                bindText(s, 1, p.call);
                bindText(s, 2, p.band);
                sqlite3_bind_int64(s, 3, p.qsoNr);
                benchmark::DoNotOptimize(sqlite3_step(s) == SQLITE_ROW);
            }
        }
    });

    add("OpenLogDynaset", "Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(env.db->openDynaset(kLogSql)->value("Call"));
    });
    add("OpenLogDynaset", "BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            StmtPtr s(env.bare.prepare(kLogSql), sqlite3_finalize);
            if (sqlite3_step(s.get()) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(s.get(), 2));
        }
    });

    // Opening the log window: the whole log in date order, then its last QSO.
    add("LogDynasetLast", "Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            auto rs = env.db->openDynaset(kLogSql);
            rs->moveLast();
            benchmark::DoNotOptimize(rs->recordCount());
        }
    });
    add("LogDynasetLast", "BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            StmtPtr s(env.bare.prepare("SELECT rowid FROM Log ORDER BY DataQso,QsoNr"), sqlite3_finalize);
            long n = 0;
            while (sqlite3_step(s.get()) == SQLITE_ROW) ++n;
            benchmark::DoNotOptimize(n);
        }
    });

    add("SquareLike", "Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) benchmark::DoNotOptimize(env.db->openSnapshot(squareSql(env.squares[i++ % env.squares.size()]))->eof());
    });
    add("SquareLike", "BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) benchmark::DoNotOptimize(env.bare.any(bareSquareSql(env.squares[i++ % env.squares.size()])));
    });
    add("SquareLike", "BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        StmtPtr s(env.bare.prepare(kSquareBound), sqlite3_finalize);
        std::size_t i = 0;
        for (auto _ : state) {
            const auto& p = env.squares[i++ % env.squares.size()];
            std::string next = p.square;
            ++next.back();
            sqlite3_reset(s.get());
            bindText(s.get(), 1, p.square);
            bindText(s.get(), 2, next);
            bindText(s.get(), 3, p.band);
            benchmark::DoNotOptimize(sqlite3_step(s.get()) == SQLITE_ROW);
        }
    });
}

// ---- Summary ----------------------------------------------------------------------

// Console output as usual, keeping each case's mean time per iteration in seconds.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean"))
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string human(double s)
{
    char buf[32];
    if (s >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
    return buf;
}

void printSummary(const Reporter& r)
{
    struct Target {
        const char* name;
        double maxRatio;    // layer/bare, 0 = none
        double maxSeconds;  // layer time, 0 = none
    };
    static const Target targets[] = {{"SeekCall", 2, 0},       {"WorkedConfirmed", 2, 0}, {"OpenLogDynaset", 0, 0.050},
                                     {"LogDynasetLast", 0, 0}, {"SquareLike", 2, 0.001}};
    std::printf("\nLayer / bare SQLite on %lld QSOs (%s)\n", env.qsos, env.path.c_str());
    for (const auto& t : targets) {
        const std::string n = t.name;
        if (auto f = env.faults.find(n); f != env.faults.end()) std::printf("  %-16s LAYER FAULT: %s\n", t.name, f->second.c_str());
        const auto layer = r.seconds.find(n + "/Layer"), bare = r.seconds.find(n + "/BareSqlite"),
                   prepared = r.seconds.find(n + "/BareSqlitePrepared");
        if (layer == r.seconds.end() || bare == r.seconds.end()) continue;
        const double ratio = layer->second / bare->second;
        std::printf("  %-16s layer %10s  bare %10s  ratio %6.2f", t.name, human(layer->second).c_str(), human(bare->second).c_str(), ratio);
        if (prepared != r.seconds.end())
            std::printf("  (vs prepared once: %s, ratio %.2f)", human(prepared->second).c_str(), layer->second / prepared->second);
        if (t.maxRatio > 0) std::printf("  [ratio <= %g: %s]", t.maxRatio, ratio <= t.maxRatio ? "ok" : "MISSED");
        if (t.maxSeconds > 0)
            std::printf("  [< %s: %s]", human(t.maxSeconds).c_str(), layer->second < t.maxSeconds ? "ok" : "MISSED");
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        env.path = vesk::genlog::benchLog(VESK_STARTER_DB, "vesk-bench", env.generated);
        env.db = Database::open(q(env.path));
        if (sqlite3_open_v2(env.path.c_str(), &env.bare.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + env.path);
        // The same page cache as the layer's connection: the ratios then measure the layer alone.
        const std::string cache = "PRAGMA cache_size=" + std::to_string(cacheSize(env.db->handle()));
        sqlite3_exec(env.bare.db, cache.c_str(), nullptr, nullptr, nullptr);
        loadProbes();
        checkLayer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    for (const auto& [name, what] : env.faults) std::fprintf(stderr, "layer fault in %s: %s\n", name.c_str(), what.c_str());

    registerCases();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);

    env.db.reset();
    sqlite3_close(env.bare.db);
    if (env.generated) std::filesystem::remove(env.path);
    return 0;
}
