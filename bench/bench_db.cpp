// Hot database paths of the log window, through the record-set layer and with
// bare SQLite calls on the same file; the summary gives the layer/bare ratios.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_db
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is written
// into the temp folder first and removed afterwards. Google Benchmark flags
// (--benchmark_filter=Seek, --benchmark_repetitions=3 ...) work as usual.
//
// Every bare case runs the statements the layer runs (in the dialect's
// translation, its compared values as parameters) on a connection with the
// same page cache; BareSqlitePrepared prepares them once. Some cases are timed
// again as the first call in a fresh process (the program runs itself again).

#include "BareStmt.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "platform/db/CommandRead.h"
#include "platform/db/Database.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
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
    return "select Call from Log where Call='" + p.call + "'" + (confirmed ? " and QslRicevuta=-1" : "") +
           " and Banda='" + p.band + "' and QsoNr<>" + std::to_string(p.qsoNr);
}
QString squareSql(const SquareProbe& p)
{
    return QStringLiteral("select Call from Log where Locator like '%1*' and Banda='%2'").arg(q(p.square), q(p.band));
}
std::string bareSquareSql(const SquareProbe& p)
{
    std::string next = p.square;
    ++next.back();
    return "select Call from Log where Locator >= '" + p.square + "' AND Locator < '" + next + "' and Banda='" +
           p.band + "'";
}
const char* const kSeekSql = R"(SELECT rowid,* FROM "Log" WHERE "Call"=? ORDER BY "Call","DataQso",rowid LIMIT 1)";
constexpr int kQraColumn = 5;  // rowid, QsoNr, DataQso, Call, Manager, Qra
const char* const kWorkedBound =
    "select Call from Log where Call=?1 COLLATE NOCASE and QslRicevuta=(-1) and Banda=?2 COLLATE NOCASE and QsoNr<>?3";
const char* const kWorkedAnyBound =
    "select Call from Log where Call=?1 COLLATE NOCASE and Banda=?2 COLLATE NOCASE and QsoNr<>?3";
const char* const kSquareBound = "select Call from Log where Locator >= ? AND Locator < ? and Banda=?";
const char* const kLogSql = "SELECT * FROM Log ORDER BY DataQso,QsoNr";

void bindText(sqlite3_stmt* s, int i, const std::string& v)
{
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC);
}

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
    StmtPtr s(
        b.prepare("SELECT Call, Banda, QsoNr, substr(Locator, 1, 4) FROM Log WHERE QsoNr >= ? ORDER BY QsoNr LIMIT 1"),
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
                fault("SeekCall", "seek \"=\" Call " + c + ": noMatch " +
                                      (found ? "true, the call is in the log" : "false, the call is not in the log"));
            else if (found && t->value("Qra").toString().toStdString() != text(s.get(), kQraColumn))
                fault("SeekCall", "seek \"=\" Call " + c + ": Qra " + t->value("Qra").toString().toStdString() +
                                      ", expected " + text(s.get(), kQraColumn));
        }
    } catch (const std::exception& e) {
        fault("SeekCall", e.what());
    }
    try {
        for (const auto& p : env.worked)
            for (bool confirmed : {true, false}) {
                const bool expected = b.any(bareWorkedSql(p, confirmed));
                if (db.openSnapshot(workedSql(p, confirmed))->eof() == expected)
                    fault("WorkedConfirmed", workedSql(p, confirmed).toStdString() + ": eof " +
                                                 (expected ? "true, expected false" : "false, expected true"));
            }
    } catch (const std::exception& e) {
        fault("WorkedConfirmed", e.what());
    }
    try {
        for (const auto& p : env.squares) {
            const bool expected = b.any(bareSquareSql(p));
            if (db.openSnapshot(squareSql(p))->eof() == expected)
                fault("SquareLike", squareSql(p).toStdString() + ": eof " +
                                        (expected ? "true, expected false" : "false, expected true"));
        }
    } catch (const std::exception& e) {
        fault("SquareLike", e.what());
    }
    try {
        StmtPtr s(b.prepare(kLogSql), sqlite3_finalize);
        sqlite3_step(s.get());
        auto rs = db.openDynaset(kLogSql);
        if (rs->value("Call").toString().toStdString() != text(s.get(), 2))
            fault("OpenLogDynaset", std::string("first row of ") + kLogSql + ": Call " +
                                        rs->value("Call").toString().toStdString() + ", expected " + text(s.get(), 2));
        rs->moveLast();
        if (rs->recordCount() != env.qsos)
            fault("LogDynasetLast", "recordCount after moveLast " + std::to_string(rs->recordCount()) + ", expected " +
                                        std::to_string(env.qsos));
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

// The log opened as the layer opens a dynaset: the first key and its row; to
// the last QSO, the count and the last key and row read from the back.
long long bareOpenLog(bool toLast)
{
    const Bare& b = env.bare;
    StmtPtr front(b.prepare(R"(SELECT "Log".rowid FROM "Log" ORDER BY DataQso,QsoNr,"Log".rowid)"), sqlite3_finalize);
    StmtPtr row(b.prepare(R"(SELECT * FROM "Log" WHERE "Log".rowid=?)"), sqlite3_finalize);
    auto readRow = [&](long long id) {
        sqlite3_reset(row.get());
        sqlite3_bind_int64(row.get(), 1, id);
        if (sqlite3_step(row.get()) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(row.get(), 2));
    };
    if (sqlite3_step(front.get()) == SQLITE_ROW) readRow(sqlite3_column_int64(front.get(), 0));
    if (!toLast) return 0;
    StmtPtr count(b.prepare(R"(SELECT count(*) FROM "Log")"), sqlite3_finalize);
    StmtPtr back(b.prepare(R"(SELECT "Log".rowid FROM "Log" ORDER BY DataQso DESC,QsoNr DESC,"Log".rowid DESC)"),
                 sqlite3_finalize);
    sqlite3_step(count.get());
    const long long n = sqlite3_column_int64(count.get(), 0);
    if (sqlite3_step(back.get()) == SQLITE_ROW) readRow(sqlite3_column_int64(back.get(), 0));
    return n;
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
            sqlite3_reset(s.get());  // as the layer: no read transaction left open
        }
    });

    // Per keystroke: confirmed on the band, and worked on the band, as one
    // command of the operator (the layer) and in one read (bare SQLite).
    add("WorkedConfirmed", "Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const vesk::db::CommandRead key;
            const auto& p = env.worked[i++ % env.worked.size()];
            benchmark::DoNotOptimize(env.db->openSnapshot(workedSql(p, true))->eof());
            benchmark::DoNotOptimize(env.db->openSnapshot(workedSql(p, false))->eof());
        }
    });
    add("WorkedConfirmed", "BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const vesk::bench::BareRead read(env.bare.db);
            const auto& p = env.worked[i++ % env.worked.size()];
            benchmark::DoNotOptimize(env.bare.any(bareWorkedSql(p, true)));
            benchmark::DoNotOptimize(env.bare.any(bareWorkedSql(p, false)));
        }
    });
    add("WorkedConfirmed", "BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        StmtPtr conf(env.bare.prepare(kWorkedBound), sqlite3_finalize),
            any(env.bare.prepare(kWorkedAnyBound), sqlite3_finalize);
        std::size_t i = 0;
        for (auto _ : state) {
            const vesk::bench::BareRead read(env.bare.db);
            const auto& p = env.worked[i++ % env.worked.size()];
            for (sqlite3_stmt* s : {conf.get(), any.get()}) {
                sqlite3_reset(s);
                bindText(s, 1, p.call);
                bindText(s, 2, p.band);
                sqlite3_bind_int64(s, 3, p.qsoNr);
                benchmark::DoNotOptimize(sqlite3_step(s) == SQLITE_ROW);
                sqlite3_reset(s);
            }
        }
    });

    add("OpenLogDynaset", "Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(env.db->openDynaset(kLogSql)->value("Call"));
    });
    add("OpenLogDynaset", "BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(bareOpenLog(false));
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
        for (auto _ : state) benchmark::DoNotOptimize(bareOpenLog(true));
    });

    add("SquareLike", "Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(env.db->openSnapshot(squareSql(env.squares[i++ % env.squares.size()]))->eof());
    });
    add("SquareLike", "BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(env.bare.any(bareSquareSql(env.squares[i++ % env.squares.size()])));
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
            sqlite3_reset(s.get());
        }
    });
}

// ---- Summary ----------------------------------------------------------------------

// Cases timed again as the first call in a fresh process.
const std::vector<std::string> kFirstCalls = {"SeekCall/Layer",        "SeekCall/BareSqlite",
                                              "WorkedConfirmed/Layer", "WorkedConfirmed/BareSqlitePrepared",
                                              "LogDynasetLast/Layer",  "LogDynasetLast/BareSqlite"};

void printSummary(const vesk::bench::Reporter& r, const vesk::bench::FirstCalls& firstCalls)
{
    std::printf("\nLayer / bare SQLite on %lld QSOs (%s), CPU time per call\n", env.qsos, env.path.c_str());
    vesk::bench::printComparisons(r,
                                  {
                                      {"SeekCall", "Layer", "BareSqlite", 2, 0},
                                      {"WorkedConfirmed", "Layer", "BareSqlitePrepared", 1.5, 0},
                                      {"OpenLogDynaset", "Layer", "BareSqlite", 0, 0.050},
                                      {"LogDynasetLast", "Layer", "BareSqlite", 2, 0},
                                      {"SquareLike", "Layer", "BareSqlite", 2, 0.001},
                                  },
                                  env.faults, firstCalls);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool firstCall = vesk::bench::isFirstCallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        // A first-call child reads its parent's log (VESK_BENCH_DB is set for it).
        env.path = vesk::genlog::benchLog(VESK_STARTER_DB, "vesk-bench", env.generated);
        env.db = Database::open(q(env.path));
        // The same page cache as the layer's connection: the ratios then measure the layer alone.
        const std::string cache = "PRAGMA cache_size=" + std::to_string(cacheSize(vesk::db::rawHandle(*env.db)));
        auto openBare = [&] {
            if (sqlite3_open_v2(env.path.c_str(), &env.bare.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                throw std::runtime_error("cannot open " + env.path);
            sqlite3_exec(env.bare.db, cache.c_str(), nullptr, nullptr, nullptr);
        };
        openBare();
        loadProbes();
        if (firstCall) {
            // Nothing read before the case, through either connection.
            sqlite3_close(env.bare.db);
            openBare();
        } else {
            checkLayer();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    for (const auto& [name, what] : env.faults)
        std::fprintf(stderr, "layer fault in %s: %s\n", name.c_str(), what.c_str());

    registerCases();
    vesk::bench::Reporter reporter(true);
    if (firstCall) vesk::bench::dropPageCacheIfAsked();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (firstCall) {
        vesk::bench::reportFirstCall(reporter);
    } else {
        setenv("VESK_BENCH_DB", env.path.c_str(), 1);
        printSummary(reporter, vesk::bench::timeFirstCalls(kFirstCalls));
    }

    env.db.reset();
    sqlite3_close(env.bare.db);
    if (env.generated && !firstCall) std::filesystem::remove(env.path);
    return 0;
}
