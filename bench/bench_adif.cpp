// ADIF export of every QSO of a log window's record set, through the
// record-set layer and with bare SQLite calls writing the same lines; the
// summary gives QSOs per second and how much the memory grew while exporting.
//
//   VESK_BENCH_DB=/tmp/log.mdb ./build-rel/bench/bench_adif
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is written
// into the temp folder first and removed afterwards.

#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "log/Adif.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using vesk::db::Database;

namespace {

// The log window's record set.
const char* const kLogSql = "SELECT * FROM Log ORDER BY DataQso,QsoNr";

struct Env {
    std::string path;
    bool generated = false;
    long long qsos = 0;
    Database* db = nullptr;  // MainDatabase, where the export reads
    sqlite3* bare = nullptr;
    std::unique_ptr<QTemporaryDir> folder;
    QString adi;
};
Env env;

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::atol(line.c_str() + k.size());
    return -1;
}

// Resets the peak resident size, so that VmHWM shows the peak of what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long long lineCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    long long n = 0;
    char buf[1 << 16];
    qint64 got;
    while ((got = f.read(buf, sizeof buf)) > 0)
        for (qint64 i = 0; i < got; ++i) n += buf[i] == '\n';
    return n;
}

// ---- Bare SQLite: the same lines with printf-style formatting ----------------

void item(std::string& out, const char* name, sqlite3_stmt* s, int col)
{
    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    const int n = v ? sqlite3_column_bytes(s, col) : 0;
    char tag[48];
    out.append(tag, std::size_t(std::snprintf(tag, sizeof tag, "<%s:%d>", name, n)));
    if (n) out.append(v, std::size_t(n));
    out.push_back(' ');
}

void bareExport(const std::string& file)
{
    sqlite3_stmt* s = nullptr;
    const char* sql =
        "SELECT Call, DataQso, Banda, Modo, QrkDato, QrkRicevuto, QslInviata, QslRicevuta, Qra, Frequenza, "
        "Manager FROM Log ORDER BY DataQso,QsoNr";
    if (sqlite3_prepare_v2(env.bare, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(env.bare));
    FILE* f = std::fopen(file.c_str(), "ab");
    std::string out;
    out.reserve(1 << 18);
    while (sqlite3_step(s) == SQLITE_ROW) {
        item(out, "call", s, 0);
        const char* d = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));  // yyyy-MM-dd HH:mm:ss
        if (!d || std::strlen(d) < 16) continue;
        char head[64];
        out.append(head, std::size_t(std::snprintf(head, sizeof head, "<qso_date:8:d>%.4s%.2s%.2s <time_on:4>%.2s%.2s ",
                                                   d, d + 5, d + 8, d + 11, d + 14)));
        item(out, "band", s, 2);
        item(out, "mode", s, 3);
        item(out, "rst_sent", s, 4);
        item(out, "rst_rcvd", s, 5);
        out.append(sqlite3_column_int(s, 6) ? "<qsl_sent:1>Y " : "<qsl_sent:1>N ");
        out.append(sqlite3_column_int(s, 7) ? "<qsl_rcvd:1>Y " : "<qsl_rcvd:1>N ");
        item(out, "comment", s, 8);
        char freq[64] = "";
        if (sqlite3_column_type(s, 9) != SQLITE_NULL)
            std::snprintf(freq, sizeof freq, "%.3f", sqlite3_column_double(s, 9));
        const char* fv = std::strncmp(freq, "0.", 2) == 0 ? freq + 1 : freq;
        char ftag[96];
        out.append(ftag, std::size_t(std::snprintf(ftag, sizeof ftag, "<freq:%zu>%s ", std::strlen(fv), fv)));
        item(out, "qsl_via", s, 10);
        out.append("<eor>\r\n");
        if (out.size() >= (1 << 18)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    sqlite3_finalize(s);
}

// ---- Cases -----------------------------------------------------------------

// Peak RSS growth while exporting: the first run of a case (the database's
// page cache fills, up to its fixed size) and the later runs.
std::map<std::string, std::pair<double, double>> growthMb;

void run(benchmark::State& state, const char* name, const std::function<long long()>& exportOnce)
{
    try {
        long long rows = 0;
        double first = -1, growth = 0;
        for (auto _ : state) {
            state.PauseTiming();
            QFile::remove(env.adi);
            resetPeak();
            const long before = statusKb("VmRSS");
            state.ResumeTiming();
            rows = exportOnce();
            state.PauseTiming();
            const double g = (statusKb("VmHWM") - before) / 1024.0;
            if (first < 0) first = g;
            else growth = std::max(growth, g);
            state.ResumeTiming();
        }
        const long long lines = lineCount(env.adi);
        if (lines != rows) {
            state.SkipWithError(
                ("wrote " + std::to_string(lines) + " lines for " + std::to_string(rows) + " QSOs").c_str());
            return;
        }
        state.SetItemsProcessed(state.iterations() * rows);
        state.counters["rss_first_MB"] = first;
        state.counters["rss_growth_MB"] = growth;
        growthMb[name] = {first, growth};
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void registerCases()
{
    benchmark::RegisterBenchmark("ExportAll/Layer",
                                 [](benchmark::State& state) {
                                     // The window has its record set open on the last QSO.
                                     auto rs = env.db->openDynaset(QString::fromLatin1(kLogSql));
                                     rs->moveLast();
                                     run(state, "ExportAll/Layer", [&rs] {
                                         vesk::ExportAllQsoAdif(*rs);
                                         return env.qsos;
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // A tenth of the log: the memory growth must not depend on the size.
    benchmark::RegisterBenchmark(
        "ExportTenth/Layer",
        [](benchmark::State& state) {
            const long long last =
                env.db->openSnapshot(QStringLiteral("SELECT max(QsoNr) AS m FROM Log"))->value(0).toLongLong();
            const QString where = QStringLiteral(" FROM Log WHERE QsoNr <= %1").arg(last / 10);
            const long long n =
                env.db->openSnapshot(QStringLiteral("SELECT count(*) AS n") + where)->value(0).toLongLong();
            auto rs =
                env.db->openDynaset(QStringLiteral("SELECT *") + where + QStringLiteral(" ORDER BY DataQso,QsoNr"));
            rs->moveLast();
            run(state, "ExportTenth/Layer", [&rs, n] {
                vesk::ExportAllQsoAdif(*rs);
                return n;
            });
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("ExportAll/BareSqlite",
                                 [](benchmark::State& state) {
                                     run(state, "ExportAll/BareSqlite", [] {
                                         bareExport(env.adi.toStdString());
                                         return env.qsos;
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        env.path = vesk::genlog::benchLog(VESK_STARTER_DB, "vesk-bench-adif", env.generated);
        vesk::MainDatabase = Database::open(QString::fromStdString(env.path));
        env.db = vesk::MainDatabase.get();
        if (sqlite3_open_v2(env.path.c_str(), &env.bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + env.path);
        env.qsos = env.db->openSnapshot(QStringLiteral("SELECT count(*) AS n FROM Log"))->value(0).toLongLong();
        env.folder = std::make_unique<QTemporaryDir>();
        vesk::ProgramFolder = env.folder->path();
        env.adi = vesk::adif::filePath();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_adif: %s\n", e.what());
        return 1;
    }

    registerCases();
    vesk::bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nADIF export of %lld QSOs (%s)\n", env.qsos, env.path.c_str());
    for (const auto& [name, perSecond] : reporter.rate) {
        std::printf("  %-22s %10.0f QSOs/s  peak RSS growth: first run %6.1f MB, later runs %6.1f MB", name.c_str(),
                    perSecond, growthMb[name].first, growthMb[name].second);
        if (name == "ExportAll/Layer") std::printf("  [>= 500000 QSOs/s: %s]", perSecond >= 500000 ? "ok" : "MISSED");
        std::printf("\n");
    }

    sqlite3_close(env.bare);
    vesk::MainDatabase.reset();
    if (env.generated) std::filesystem::remove(env.path);
    return 0;
}
