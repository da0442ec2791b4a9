// Applying a log search on a large log: the statement the search dialog builds
// opened as the log window's new record set, then its last QSO shown (open,
// read to the end, move last, read the row). Beside it the same rows read with
// bare SQLite in their best form (dates compared as text, no dialect
// functions) on a connection with the same page cache as the layer's, and the
// summary gives the layer time against the 200 ms target.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_search
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is written
// into the temp folder first and removed afterwards.

#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "log/SearchSql.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QString>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using vesk::logsearch::SearchFields;

namespace {

constexpr double kTargetSeconds = 0.200;

using StmtPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

struct Case {
    std::string name;
    SearchFields fields;
    std::string bareSql;  // rowids of the same rows in the same order
    long long rows = 0;   // rows found by bare SQLite
    std::string plan;     // SQLite's plan for the layer's statement
};

struct Env {
    std::string path;
    bool generated = false;
    long long qsos = 0;
    sqlite3* bare = nullptr;
    std::vector<Case> cases;
    std::map<std::string, std::string> faults;
} env;

StmtPtr prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    return StmtPtr(s, sqlite3_finalize);
}

std::string text(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? p : "";
}

std::string oneText(const std::string& sql)
{
    StmtPtr s = prepare(env.bare, sql);
    return sqlite3_step(s.get()) == SQLITE_ROW ? text(s.get(), 0) : std::string();
}

// Rowids in order, and the last one.
long long bareRows(const std::string& sql, long long* last = nullptr)
{
    StmtPtr s = prepare(env.bare, sql);
    long long n = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        ++n;
        if (last) *last = sqlite3_column_int64(s.get(), 0);
    }
    return n;
}

QString dmy(const std::string& iso)
{
    return QDate::fromString(QString::fromStdString(iso.substr(0, 10)), QStringLiteral("yyyy-MM-dd"))
        .toString(QStringLiteral("dd/MM/yyyy"));
}

// The searches: about 1,000 QSOs and about half the log, by date and by other
// fields; and the typical ones, country with band and a date with a mode.
void makeCases()
{
    StmtPtr count = prepare(env.bare, "SELECT count(*) FROM Log");
    sqlite3_step(count.get());
    env.qsos = sqlite3_column_int64(count.get(), 0);
    if (env.qsos < 2000) throw std::runtime_error("the log is too small");

    // From the day of the 1,000th QSO from the end: about a thousand QSOs.
    const std::string recent = oneText("SELECT substr(DataQso,1,10) FROM Log ORDER BY DataQso DESC LIMIT 1 OFFSET 999");
    const std::string median =
        oneText("SELECT substr(DataQso,1,10) FROM Log ORDER BY DataQso LIMIT 1 OFFSET " + std::to_string(env.qsos / 2));
    const std::string country =
        oneText("SELECT Country FROM Log GROUP BY Country ORDER BY count(*) DESC LIMIT 1 OFFSET 1");
    const std::string band = oneText("SELECT Banda FROM Log GROUP BY Banda ORDER BY count(*) DESC LIMIT 1");
    const std::string callStart =
        oneText("SELECT substr(Call,1,4) p FROM Log GROUP BY p ORDER BY abs(count(*)-1000) LIMIT 1");
    const std::string mode = oneText("SELECT Modo FROM Log GROUP BY Modo ORDER BY count(*) DESC LIMIT 1");

    Case c;
    c.name = "Date1000";
    c.fields.dataQso = dmy(recent);
    c.fields.tipoData = ">=";
    c.bareSql = "SELECT rowid FROM Log WHERE DataQso >= '" + recent + "' ORDER BY DataQso";
    env.cases.push_back(c);

    c = {};
    c.name = "DateHalf";
    c.fields.dataQso = dmy(median);
    c.fields.tipoData = "<=";
    c.bareSql = "SELECT rowid FROM Log WHERE DataQso < date('" + median + "','+1 day') ORDER BY DataQso";
    env.cases.push_back(c);

    c = {};
    c.name = "Call1000";
    c.fields.callQso = QString::fromStdString(callStart) + u'*';
    c.bareSql = "SELECT rowid FROM Log WHERE Call LIKE '" + callStart + "%' ORDER BY DataQso";
    env.cases.push_back(c);

    c = {};
    c.name = "ModeMost";
    c.fields.modo = QString::fromStdString(mode);
    c.bareSql = "SELECT rowid FROM Log WHERE Modo='" + mode + "' ORDER BY DataQso";
    env.cases.push_back(c);

    c = {};
    c.name = "CountryBand";
    c.fields.country = QString::fromStdString(country);
    c.fields.banda = QString::fromStdString(band);
    c.bareSql = "SELECT rowid FROM Log WHERE Country='" + country + "' AND Banda='" + band + "' ORDER BY DataQso";
    env.cases.push_back(c);

    c = {};
    c.name = "DateMode";
    c.fields.dataQso = dmy(median);
    c.fields.tipoData = ">=";
    c.fields.modo = QStringLiteral("CW");
    c.bareSql = "SELECT rowid FROM Log WHERE DataQso >= '" + median + "' AND Modo='CW' ORDER BY DataQso";
    env.cases.push_back(c);

    for (Case& k : env.cases) k.rows = bareRows(k.bareSql);
}

// The layer must find the rows bare SQLite finds before it is timed.
void checkLayer()
{
    for (Case& k : env.cases) {
        try {
            const QString sql = vesk::logsearch::searchStatement(k.fields);
            vesk::SearchRecordset =
                vesk::MainDatabase->openDynaset(QStringLiteral("SELECT * FROM Log ORDER BY DataQso,QsoNr"));
            vesk::logsearch::applySearch(sql);
            long long last = 0;
            bareRows(k.bareSql, &last);
            auto& rs = *vesk::SearchRecordset;
            rs.moveLast();
            if (rs.recordCount() != k.rows)
                env.faults[k.name] =
                    "recordCount " + std::to_string(rs.recordCount()) + ", bare " + std::to_string(k.rows);
            else if (k.rows > 0 && rs.value("QsoNr").toLongLong() != last)
                env.faults[k.name] =
                    "last QsoNr " + std::to_string(rs.value("QsoNr").toLongLong()) + ", bare " + std::to_string(last);
            // SQLite's plan for the statement as the layer runs it.
            const QString keys =
                QStringLiteral("SELECT rowid FROM Log ") + sql.mid(sql.indexOf(QStringLiteral("WHERE")));
            StmtPtr plan = prepare(vesk::db::rawHandle(*vesk::MainDatabase),
                                   "EXPLAIN QUERY PLAN " + vesk::db::dialect::translate(keys).toStdString());
            while (sqlite3_step(plan.get()) == SQLITE_ROW) k.plan += (k.plan.empty() ? "" : "; ") + text(plan.get(), 3);
        } catch (const std::exception& e) {
            env.faults[k.name] = e.what();
        }
        vesk::SearchRecordset.reset();
    }
}

void registerCases()
{
    for (const Case& k : env.cases) {
        const QString sql = vesk::logsearch::searchStatement(k.fields);
        benchmark::RegisterBenchmark((k.name + "/Layer").c_str(), [k, sql](benchmark::State& state) {
            if (auto f = env.faults.find(k.name); f != env.faults.end()) return state.SkipWithError(f->second.c_str());
            vesk::SearchRecordset =
                vesk::MainDatabase->openDynaset(QStringLiteral("SELECT * FROM Log ORDER BY DataQso,QsoNr"));
            for (auto _ : state) {
                vesk::logsearch::applySearch(sql);
                vesk::SearchRecordset->moveLast();
                benchmark::DoNotOptimize(vesk::SearchRecordset->value("Call"));
            }
            vesk::SearchRecordset.reset();
            state.counters["rows"] = double(k.rows);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((k.name + "/BareSqlite").c_str(), [k](benchmark::State& state) {
            for (auto _ : state) {
                long long last = 0;
                benchmark::DoNotOptimize(bareRows(k.bareSql, &last));
                StmtPtr row = prepare(env.bare, "SELECT * FROM Log WHERE rowid=" + std::to_string(last));
                sqlite3_step(row.get());
                benchmark::DoNotOptimize(sqlite3_column_text(row.get(), 2));
            }
        })->Unit(benchmark::kMillisecond);
    }
}

void printSummary(const vesk::bench::Reporter& r)
{
    std::printf("\nSearch applied and last QSO shown, on %lld QSOs (%s), CPU time\n", env.qsos, env.path.c_str());
    for (const Case& k : env.cases) {
        std::printf("  %-12s %8lld rows", k.name.c_str(), k.rows);
        if (auto f = env.faults.find(k.name); f != env.faults.end()) {
            std::printf("  LAYER FAULT: %s\n", f->second.c_str());
            continue;
        }
        const auto layer = r.time(k.name + "/Layer"), bare = r.time(k.name + "/BareSqlite");
        if (layer && bare)
            std::printf("  layer %10s  bare %10s  ratio %5.2f  [< 200 ms: %s]", vesk::bench::human(*layer).c_str(),
                        vesk::bench::human(*bare).c_str(), *layer / *bare, *layer < kTargetSeconds ? "ok" : "MISSED");
        std::printf("\n    %s\n    plan: %s\n", vesk::logsearch::searchStatement(k.fields).toStdString().c_str(),
                    k.plan.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        env.path = vesk::genlog::benchLog(VESK_STARTER_DB, "vesk-bench-search", env.generated);
        vesk::MainDatabase = vesk::db::Database::open(QString::fromStdString(env.path));
        if (sqlite3_open_v2(env.path.c_str(), &env.bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + env.path);
        // The same page cache as the layer's connection: the ratios then measure the layer alone.
        {
            StmtPtr size = prepare(vesk::db::rawHandle(*vesk::MainDatabase), "PRAGMA cache_size");
            if (sqlite3_step(size.get()) == SQLITE_ROW) {
                const std::string sql = "PRAGMA cache_size=" + std::to_string(sqlite3_column_int64(size.get(), 0));
                sqlite3_exec(env.bare, sql.c_str(), nullptr, nullptr, nullptr);
            }
        }
        makeCases();
        checkLayer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
        return 1;
    }

    registerCases();
    vesk::bench::Reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);

    vesk::SearchRecordset.reset();
    vesk::MainDatabase.reset();
    sqlite3_close(env.bare);
    if (env.generated) std::filesystem::remove(env.path);
    return 0;
}
