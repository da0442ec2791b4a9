// The log window's database work on a big log, through the record-set layer
// and with bare SQLite calls on the same file; the summary gives the ratios.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_log
//
// The log is copied into a temporary program folder (or, without
// VESK_BENCH_DB, a log of VESK_BENCH_N QSOs, default 1000000, is generated
// there); a QSL-manager list is added when the log has none.
//
// Cases:
//   CallKeystroke   what one key in the call box asks of the database: the
//                   worked/confirmed status, the QSL manager, the previous-QSO
//                   list (statement and keys) and the seek on index "Call";
//                   KeystrokePart each of them alone
//   ShowQso         what showing a QSO asks of it: the row, the prefix, country
//                   and province checks, the province list and the call,
//                   country and square status
//   MoveNextPrevious  one move on the window's record set, row read
//   OpenLogDynaset  the window's record set opened and moved to its last QSO
//   OpenLogWindow   a whole log window created (offscreen) and deleted
//   ListView        the list view's record set opened and its rows counted

#include "GenLog.h"
#include "common/Vesk1.h"
#include "data/SharedTables.h"
#include "log/LogForm.h"
#include "log/Lookups.h"
#include "log/QsoRecord.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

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
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// ---- Bare SQLite ------------------------------------------------------------

sqlite3* bare = nullptr;

struct Stmt {
    sqlite3_stmt* s = nullptr;
    explicit Stmt(const std::string& sql)
    {
        if (sqlite3_prepare_v2(bare, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(bare));
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool step() { return sqlite3_step(s) == SQLITE_ROW; }
};

std::string text(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? p : "";
}

std::string quoted(const std::string& v)
{
    std::string out;
    for (char c : v) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

// ---- The log and the keys the cases cycle through -----------------------------

struct Probe {
    std::string call, band, locator, country;
    long long qsoNr;
};

struct Env {
    QTemporaryDir folder;
    long long qsos = 0;
    std::vector<Probe> probes;  // some calls not in the log
    std::vector<long long> middle;  // bookmarks in the middle of the log
};
Env* env = nullptr;

QString q(const std::string& s) { return QString::fromStdString(s); }

void addManagers()
{
    Stmt count("SELECT count(*) FROM qmgr");
    count.step();
    if (sqlite3_column_int64(count.s, 0) > 0) return;
    // Two managers for one call in twenty, the second from 2015.
    sqlite3_exec(bare, "INSERT INTO qmgr (call,mgr,active) SELECT Call,'MGR'||substr(Call,1,3),2000 FROM Log "
                       "WHERE QsoNr % 20 = 0 GROUP BY Call;"
                       "INSERT INTO qmgr (call,mgr,active) SELECT call,'NEW'||substr(call,1,3),2015 FROM qmgr;",
                 nullptr, nullptr, nullptr);
}

void loadProbes()
{
    Stmt count("SELECT count(*), max(QsoNr) FROM Log");
    count.step();
    env->qsos = sqlite3_column_int64(count.s, 0);
    const long long step = std::max(1LL, sqlite3_column_int64(count.s, 1) / 500);
    Stmt s("SELECT Call, Banda, QsoNr, Locator, Country FROM Log WHERE QsoNr >= ? ORDER BY QsoNr LIMIT 1");
    for (int i = 0; i < 500; ++i) {
        sqlite3_reset(s.s);
        sqlite3_bind_int64(s.s, 1, (i + 1) * step);
        if (!s.step()) break;
        Probe p{text(s.s, 0), text(s.s, 1), text(s.s, 3), text(s.s, 4), sqlite3_column_int64(s.s, 2)};
        if (i % 10 == 9) p.call = "Q" + std::to_string(i) + "ZZ";
        if (i % 7 == 6) p.country = "ZZ" + std::to_string(i % 3);  // a country never worked
        env->probes.push_back(p);
    }
    if (env->probes.empty()) throw std::runtime_error("the log is empty");
}

// ---- Cases ----------------------------------------------------------------------

using Body = std::function<void(benchmark::State&)>;

void add(const std::string& name, benchmark::TimeUnit unit, Body body)
{
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        try {
            body(state);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    })->Unit(unit);
}

// The keystroke's statements as SQLite takes them, prepared each time as the layer does.
void bareKeystroke(const Probe& p, bool prepared, std::map<std::string, std::unique_ptr<Stmt>>& cache)
{
    auto run = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind, bool all) {
        std::unique_ptr<Stmt> own;
        Stmt* st;
        if (prepared) {
            auto& slot = cache[sql];
            if (!slot) slot = std::make_unique<Stmt>(sql);
            st = slot.get();
            sqlite3_reset(st->s);
        } else {
            own = std::make_unique<Stmt>(sql);
            st = own.get();
        }
        if (bind) bind(st->s);
        bool any = false;
        std::vector<long long> keys;
        while (st->step()) {
            any = true;
            if (!all) break;
            keys.push_back(sqlite3_column_int64(st->s, 0));
        }
        benchmark::DoNotOptimize(keys.size());
        return any;
    };
    auto bindCall = [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, p.call.data(), int(p.call.size()), SQLITE_STATIC); };
    if (prepared) {
        auto bindStatus = [&](sqlite3_stmt* s) {
            bindCall(s);
            sqlite3_bind_text(s, 2, p.band.data(), int(p.band.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 3, p.qsoNr);
        };
        if (!run("select Call from Log where Call=? and QslRicevuta=-1 and Banda=? and QsoNr<>?", bindStatus, false))
            run("select Call from Log where Call=? and Banda=? and QsoNr<>?", bindStatus, false);
        run("select mgr from qmgr where call=?1 and active=(select max(active) from qmgr where call=?1 and active<=2024)", bindCall, false);
        run("SELECT rowid FROM Log where Call=? ORDER By DataQso DESC,QsoNr", bindCall, true);
        run(R"(SELECT rowid,* FROM "Log" WHERE "Call"=? ORDER BY "Call",rowid LIMIT 1)", bindCall, false);
        return;
    }
    const std::string c = quoted(p.call), onBand = "' and Banda='" + quoted(p.band) + "' and QsoNr<>" + std::to_string(p.qsoNr);
    if (!run("select Call from Log where Call='" + c + "' and QslRicevuta=-1" + onBand.substr(1), nullptr, false))
        run("select Call from Log where Call='" + c + onBand, nullptr, false);
    run("select mgr from qmgr where call='" + c + "' and active=(select max(active) from qmgr where call='" + c + "' and active<=2024)",
        nullptr, false);
    run("SELECT rowid FROM Log where Call='" + c + "' ORDER By DataQso DESC,QsoNr", nullptr, true);
    run("SELECT rowid,* FROM \"Log\" WHERE \"Call\"='" + c + "' ORDER BY \"Call\",rowid LIMIT 1", nullptr, false);
}

void registerCases()
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;

    add("CallKeystroke/Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const Probe& p = env->probes[i++ % env->probes.size()];
            const QString call = q(p.call), band = q(p.band), nr = QString::number(p.qsoNr);
            benchmark::DoNotOptimize(lookups::callStatus(call, band, nr));
            benchmark::DoNotOptimize(lookups::manager(call, 2024));
            benchmark::DoNotOptimize(MainDatabase->openDynaset(lookups::oldQsoByCallSql(call))->positionCount());
            benchmark::DoNotOptimize(lookups::earlierQso(call));
        }
    });
    add("CallKeystroke/BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::map<std::string, std::unique_ptr<Stmt>> none;
        std::size_t i = 0;
        for (auto _ : state) bareKeystroke(env->probes[i++ % env->probes.size()], false, none);
    });
    add("CallKeystroke/BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        std::map<std::string, std::unique_ptr<Stmt>> cache;
        std::size_t i = 0;
        for (auto _ : state) bareKeystroke(env->probes[i++ % env->probes.size()], true, cache);
    });

    // The parts of a keystroke, through the layer.
    const std::pair<const char*, std::function<void(const Probe&)>> parts[] = {
        {"KeystrokePart/Status",
         [](const Probe& p) { benchmark::DoNotOptimize(lookups::callStatus(q(p.call), q(p.band), QString::number(p.qsoNr))); }},
        {"KeystrokePart/Manager", [](const Probe& p) { benchmark::DoNotOptimize(lookups::manager(q(p.call), 2024)); }},
        {"KeystrokePart/PreviousQsos",
         [](const Probe& p) {
             benchmark::DoNotOptimize(MainDatabase->openDynaset(lookups::oldQsoByCallSql(q(p.call)))->positionCount());
         }},
        {"KeystrokePart/SeekCall", [](const Probe& p) { benchmark::DoNotOptimize(lookups::earlierQso(q(p.call))); }},
    };
    for (const auto& [name, part] : parts)
        add(name, kMicrosecond, [part = part](benchmark::State& state) {
            std::size_t i = 0;
            for (auto _ : state) part(env->probes[i++ % env->probes.size()]);
        });

    // Showing a QSO: the row and every lookup its fields run (no window).
    add("ShowQso/Layer", kMicrosecond, [](benchmark::State& state) {
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        rs->moveLast();
        std::size_t i = 0;
        for (auto _ : state) {
            rs->setBookmark(env->middle[i++ % env->middle.size()]);
            const qso::QsoFields f = qso::shownFields(*rs);
            benchmark::DoNotOptimize(lookups::callStatus(f.call, f.banda, f.qsoNr));
            benchmark::DoNotOptimize(qso::checkedPrefix(f.prefisso, f.zonaCQ, f.zonaITU, f.continente));
            const qso::CountryBoxes b = qso::countryBoxes(f.country, f.provincia);
            benchmark::DoNotOptimize(lookups::provinceEntries(b.country));
            benchmark::DoNotOptimize(lookups::countryStatus(b.country, f.banda, f.qsoNr));
            benchmark::DoNotOptimize(lookups::squareStatus(f.locator, f.banda, f.qsoNr));
        }
    });

    add("CountryStatus/Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const Probe& p = env->probes[i++ % env->probes.size()];
            benchmark::DoNotOptimize(lookups::countryStatus(q(p.country), q(p.band), QString::number(p.qsoNr)));
        }
    });

    add("MoveNextPrevious/Layer", kMicrosecond, [](benchmark::State& state) {
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        rs->moveLast();
        rs->setBookmark(env->middle.front());
        bool forward = true;
        for (auto _ : state) {
            if (forward) rs->moveNext();
            else rs->movePrevious();
            forward = !forward;
            benchmark::DoNotOptimize(rs->value(2));
        }
    });
    add("MoveNextPrevious/BareSqlite", kMicrosecond, [](benchmark::State& state) {
        std::vector<long long> keys;
        {
            Stmt k("SELECT rowid FROM Log ORDER BY DataQso,QsoNr");
            while (k.step()) keys.push_back(sqlite3_column_int64(k.s, 0));
        }
        Stmt row("SELECT * FROM Log WHERE rowid=?");
        std::size_t pos = std::size_t(env->middle.front());
        bool forward = true;
        for (auto _ : state) {
            pos = forward ? pos + 1 : pos - 1;
            forward = !forward;
            sqlite3_reset(row.s);
            sqlite3_bind_int64(row.s, 1, keys[pos]);
            row.step();
            benchmark::DoNotOptimize(sqlite3_column_text(row.s, 2));
        }
    });

    add("OpenLogDynaset/Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
            rs->moveLast();
            benchmark::DoNotOptimize(rs->recordCount());
        }
    });
    add("OpenLogDynaset/BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            std::vector<long long> keys;
            Stmt k("SELECT rowid FROM Log ORDER BY DataQso,QsoNr");
            while (k.step()) keys.push_back(sqlite3_column_int64(k.s, 0));
            Stmt row("SELECT * FROM Log WHERE rowid=?");
            sqlite3_bind_int64(row.s, 1, keys.back());
            row.step();
            benchmark::DoNotOptimize(keys.size());
        }
    });

    add("OpenLogWindow/Window", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            auto* w = new LogForm;
            benchmark::DoNotOptimize(w);
            state.PauseTiming();
            delete w;
            state.ResumeTiming();
        }
    });

    add("ListView/Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(MainDatabase->openDynaset(qso::kLogListSql)->positionCount());
    });
    add("ListView/BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            std::vector<long long> keys;
            Stmt k("SELECT rowid FROM Log ORDER BY DataQso DESC,QsoNr");
            while (k.step()) keys.push_back(sqlite3_column_int64(k.s, 0));
            benchmark::DoNotOptimize(keys.size());
        }
    });
}

// ---- Summary ----------------------------------------------------------------------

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
    if (s >= 1e-3) std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
    else std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
    return buf;
}

void printSummary(const Reporter& r)
{
    struct Target {
        const char* name;
        const char* variant;
        double maxSeconds;  // 0 = none
        bool ratio;         // against BareSqlite, at most 2
    };
    static const Target targets[] = {
        {"CallKeystroke", "Layer", 0.001, true}, {"ShowQso", "Layer", 0, false},      {"CountryStatus", "Layer", 0, false},
        {"MoveNextPrevious", "Layer", 0.001, true}, {"OpenLogDynaset", "Layer", 0.100, true},
        {"OpenLogWindow", "Window", 0.100, false},  {"ListView", "Layer", 0, true},
    };
    std::printf("\nLog window on %lld QSOs\n", env->qsos);
    for (const auto& t : targets) {
        const std::string n = t.name;
        const auto it = r.seconds.find(n + "/" + t.variant);
        if (it == r.seconds.end()) continue;
        std::printf("  %-17s %10s", t.name, human(it->second).c_str());
        if (t.maxSeconds > 0) std::printf("  [< %s: %s]", human(t.maxSeconds).c_str(), it->second < t.maxSeconds ? "ok" : "MISSED");
        const auto b = r.seconds.find(n + "/BareSqlite");
        if (t.ratio && b != r.seconds.end()) {
            const double ratio = it->second / b->second;
            std::printf("  bare %10s ratio %5.2f [<= 2: %s]", human(b->second).c_str(), ratio, ratio <= 2 ? "ok" : "MISSED");
        }
        const auto p = r.seconds.find(n + "/BareSqlitePrepared");
        if (p != r.seconds.end()) std::printf("  (bare prepared once %s)", human(p->second).c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Env e;
    env = &e;
    try {
        if (!e.folder.isValid()) throw std::runtime_error("no temporary folder");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, e.folder.filePath("settings"));
        const QString path = e.folder.filePath("VESK.MDB");
        if (const char* p = std::getenv("VESK_BENCH_DB"); p && *p) {
            if (!QFile::copy(QString::fromLocal8Bit(p), path)) throw std::runtime_error(std::string("cannot copy ") + p);
        } else {
            const char* n = std::getenv("VESK_BENCH_N");
            const auto r = genlog::generate(VESK_STARTER_DB, path.toStdString(), n && *n ? std::atoll(n) : 1000000, 1);
            std::printf("Generated %lld QSOs in %.1f s\n", r.count, r.seconds);
        }
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the log copy");
        addManagers();
        loadProbes();
        data::openSharedTables(e.folder.path());
        // The same page cache as the layer's connection: the ratios then measure the layer alone.
        sqlite3_exec(bare, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        rs->moveLast();
        const long n = rs->recordCount();
        for (int i = 1; i <= 100; ++i) e.middle.push_back(n * i / 101);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_log: %s\n", ex.what());
        return 1;
    }

    registerCases();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);

    resetSharedState();
    sqlite3_close(bare);
    return 0;
}
