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
// Every bare case runs the statements the layer runs, on a connection with
// the same page cache and in the same state. Each case is one piece of the
// operator's work (a key, a QSO shown, a pick): the layer runs it as one
// command, which reads the file once, and the bare connection holds one read
// for it, as a plain program does. The summary adds, beside the warm figures,
// the first call of some cases in a fresh process (the program runs itself
// again for them).
//
// Cases:
//   CallKeystroke   what one key in the call box asks of the database: the
//                   worked/confirmed status, the QSL manager, the previous-QSO
//                   list (statement and keys) and the seek on index "Call";
//                   BareSqlitePrepared runs the same statements prepared once,
//                   BareSqlite prepares them each time; KeystrokePart each of
//                   them alone
//   ShowQso         what showing a QSO asks of it: the row, the prefix, country
//                   and province checks, the province list and the call,
//                   country and square status (the keys of the QSOs shown are
//                   read before the timing)
//   MoveNextPrevious  one move on the window's record set, row read, the moves
//                   made in one read as the bare case does; OneCommandEach
//                   makes each move a command of its own, as a key press is
//   OpenLogDynaset  the window's record set opened and moved to its last QSO,
//                   the QSOs counted ("Qso totali")
//   OpenLogWindow   what the operator waits for after the "Log" command: a
//                   log window created, shown and painted (offscreen), with
//                   the work it queues for its first turn of the event loop;
//                   as a first call, with a main window already shown.
//                   BareSqlite runs the statements the window runs
//   ListView        the list view's record set opened and its rows counted
//   ListViewPick    the list view's row action on a QSO in the middle of the
//                   log: the window's record set (opened and moved last, not
//                   timed) finds the QSO, which is shown

#include "BareStmt.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "log/LogForm.h"
#include "log/Lookups.h"
#include "log/QsoRecord.h"
#include "platform/db/CommandRead.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Guard.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// ---- Bare SQLite ------------------------------------------------------------

sqlite3* bare = nullptr;

// Statements on the bare connection.
struct Stmt : bench::BareStmt {
    template <class Sql>
    explicit Stmt(const Sql& sql) : BareStmt(bare, sql)
    {
    }
};

std::string text(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? p : "";
}

// Every field of the statement's row, read as the layer reads a row.
void readAll(sqlite3_stmt* s)
{
    for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, c)); break;
        case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, c)); break;
        case SQLITE_NULL: break;
        default: benchmark::DoNotOptimize(text(s, c));
        }
    }
}

// ---- The log and the keys the cases cycle through -----------------------------

struct Probe {
    std::string call, band, locator, country;
    long long qsoNr;
};

struct Env {
    QTemporaryDir folder;
    long long qsos = 0;
    std::vector<Probe> probes;       // some calls not in the log
    Probe unworkedSquare;            // the busiest square left unworked on one band
    std::vector<long long> logKeys;  // the log window's keys, in its order
    std::vector<long long> middle;   // bookmarks in the middle of the log
};
Env* env = nullptr;

QString q(const std::string& s) { return QString::fromStdString(s); }

void addManagers()
{
    Stmt count("SELECT count(*) FROM qmgr");
    count.step();
    if (sqlite3_column_int64(count.s, 0) > 0) return;
    // Two managers for one call in twenty, the second from 2015.
    sqlite3_exec(bare,
                 "INSERT INTO qmgr (call,mgr,active) SELECT Call,'MGR'||substr(Call,1,3),2000 FROM Log "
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

// The log window's keys read with the bare connection, and bookmarks spread
// over the middle of the log.
void loadLogKeys()
{
    Stmt k(R"(SELECT "Log".rowid FROM "Log" ORDER By DataQso,QsoNr,"Log".rowid)");
    while (k.step()) env->logKeys.push_back(sqlite3_column_int64(k.s, 0));
    const long long n = (long long)env->logKeys.size();
    for (int i = 1; i <= 100; ++i) env->middle.push_back(n * i / 101);
}

// The square status's hardest case: of the squares with the most QSOs, the
// first not worked on one of the bands, and the locator typed there.
void findUnworkedSquare()
{
    std::vector<std::string> bands;
    {
        Stmt b("SELECT Banda FROM UserRTX ORDER BY Banda");
        while (b.step()) bands.push_back(text(b.s, 0));
    }
    Stmt squares(
        "SELECT substr(Locator,1,4) COLLATE NOCASE AS s, count(*) AS n FROM Log WHERE Locator<>'' "
        "GROUP BY s ORDER BY n DESC LIMIT 100");
    Stmt any("SELECT 1 FROM Log WHERE substr(Locator,1,4)=?1 COLLATE NOCASE AND Banda=?2 COLLATE NOCASE LIMIT 1");
    while (squares.step()) {
        const std::string sq = text(squares.s, 0);
        for (const std::string& band : bands) {
            sqlite3_reset(any.s);
            sqlite3_bind_text(any.s, 1, sq.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(any.s, 2, band.c_str(), -1, SQLITE_TRANSIENT);
            if (any.step()) continue;
            env->unworkedSquare = {"", band, sq + "AA", "", 0};
            std::printf("Square status, unworked case: %s (%lld QSOs) on \"%s\"\n", sq.c_str(),
                        sqlite3_column_int64(squares.s, 1), band.c_str());
            return;
        }
    }
    // Every busy square worked on every band: its status stops at the first row.
    env->unworkedSquare = env->probes.front();
    std::printf("Square status, unworked case: none in this log, a worked square instead\n");
}

// A status lookup as the layer runs it: both statements translated (values
// taken out as parameters), prepared once and kept, as the layer's cache does.
struct BareStatus {
    std::map<QString, std::unique_ptr<Stmt>> cache;
    bool run(const QString& sql)
    {
        QVariantList params;
        const QString translated = db::dialect::translate(sql, {}, &params);
        auto& slot = cache[translated];
        if (!slot) slot = std::make_unique<Stmt>(translated.toStdString());
        sqlite3_stmt* st = slot->s;
        sqlite3_reset(st);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.typeId() == QMetaType::QString) {
                const QByteArray u = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        const bool any = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
        return any;
    }
    bool status(QString (*sql)(const QString&, const QString&, const QString&, bool), const QString& key,
                const QString& band, const QString& nr)
    {
        return run(sql(key, band, nr, true)) || run(sql(key, band, nr, false));
    }
};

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

// The keystroke's statements as the layer runs them (its dialect turns the
// compared values into parameters), prepared once or each time.
const char* const kConfirmedSql =
    "select Call from Log where Call=?1 COLLATE NOCASE and QslRicevuta=(-1) and Banda=?2 COLLATE NOCASE and QsoNr<>?3";
const char* const kWorkedSql =
    "select Call from Log where Call=?1 COLLATE NOCASE and Banda=?2 COLLATE NOCASE and QsoNr<>?3";
const char* const kManagerSql =
    "select mgr from qmgr where call=?1 COLLATE NOCASE and active=(select max(active) from qmgr "
    "where call=?2 COLLATE NOCASE and active<=?3)";
const char* const kPreviousKeysSql =
    R"(SELECT "Log".rowid FROM "Log" where Call=?1 COLLATE NOCASE ORDER By DataQso DESC,QsoNr,"Log".rowid)";
const char* const kPreviousRowSql = R"(SELECT * FROM "Log" WHERE "Log".rowid=?)";
const char* const kSeekCallSql = R"(SELECT rowid,* FROM "Log" WHERE "Call"=? ORDER BY "Call","DataQso",rowid LIMIT 1)";

void bareKeystroke(const Probe& p, bool prepared, std::map<std::string, std::unique_ptr<Stmt>>& cache)
{
    auto statement = [&](const char* sql, std::unique_ptr<Stmt>& own) -> sqlite3_stmt* {
        if (!prepared) {
            own = std::make_unique<Stmt>(sql);
            return own->s;
        }
        auto& slot = cache[sql];
        if (!slot) slot = std::make_unique<Stmt>(sql);
        sqlite3_reset(slot->s);
        return slot->s;
    };
    auto bindText = [](sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    };
    std::unique_ptr<Stmt> own;
    auto status = [&](const char* sql) {
        sqlite3_stmt* s = statement(sql, own);
        bindText(s, 1, p.call);
        bindText(s, 2, p.band);
        sqlite3_bind_int64(s, 3, p.qsoNr);
        const bool any = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return any;
    };
    if (!status(kConfirmedSql)) benchmark::DoNotOptimize(status(kWorkedSql));

    sqlite3_stmt* m = statement(kManagerSql, own);
    bindText(m, 1, p.call);
    bindText(m, 2, p.call);
    sqlite3_bind_int64(m, 3, 2024);
    if (sqlite3_step(m) == SQLITE_ROW) benchmark::DoNotOptimize(text(m, 0));
    sqlite3_reset(m);

    // The previous QSOs: their keys, and the first row read.
    std::unique_ptr<Stmt> ownRow;
    sqlite3_stmt* k = statement(kPreviousKeysSql, own);
    sqlite3_stmt* row = statement(kPreviousRowSql, ownRow);
    bindText(k, 1, p.call);
    std::vector<long long> keys;
    while (sqlite3_step(k) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(k, 0));
    sqlite3_reset(k);
    if (!keys.empty()) {
        sqlite3_bind_int64(row, 1, keys.front());
        if (sqlite3_step(row) == SQLITE_ROW) benchmark::DoNotOptimize(text(row, 2));
        sqlite3_reset(row);
    }
    benchmark::DoNotOptimize(keys.size());

    sqlite3_stmt* seek = statement(kSeekCallSql, own);
    bindText(seek, 1, p.call);
    if (sqlite3_step(seek) == SQLITE_ROW) benchmark::DoNotOptimize(text(seek, 5));
    sqlite3_reset(seek);
}

// The log window's record set opened as the layer opens it: the first key and
// row, then the count and the last key and row read from the back.
const char* const kLogKeysSql = R"(SELECT "Log".rowid FROM "Log" ORDER By DataQso,QsoNr,"Log".rowid)";
const char* const kLogBackSql = R"(SELECT "Log".rowid FROM "Log" ORDER By DataQso DESC,QsoNr DESC,"Log".rowid DESC)";
const char* const kLogCountSql = R"(SELECT count(*) FROM "Log")";

long long bareOpenLog()
{
    Stmt front(kLogKeysSql), row(kPreviousRowSql), count(kLogCountSql), back(kLogBackSql);
    auto readRow = [&](long long id) {
        sqlite3_reset(row.s);
        sqlite3_bind_int64(row.s, 1, id);
        if (row.step()) benchmark::DoNotOptimize(text(row.s, 2));
    };
    if (front.step()) readRow(sqlite3_column_int64(front.s, 0));
    count.step();
    const long long n = sqlite3_column_int64(count.s, 0);
    if (back.step()) readRow(sqlite3_column_int64(back.s, 0));
    return n;
}

// Showing a QSO through the layer: its fields, then every lookup they run.
void showQso(db::Recordset& rs)
{
    const qso::QsoFields f = qso::shownFields(rs);
    benchmark::DoNotOptimize(lookups::callStatus(f.call, f.banda, f.qsoNr));
    benchmark::DoNotOptimize(qso::checkedPrefix(f.prefisso, f.zonaCQ, f.zonaITU, f.continente));
    const qso::CountryBoxes b = qso::countryBoxes(f.country, f.provincia);
    benchmark::DoNotOptimize(lookups::provinceEntries(b.country));
    benchmark::DoNotOptimize(lookups::countryStatus(b.country, f.banda, f.qsoNr));
    benchmark::DoNotOptimize(lookups::squareStatus(f.locator, f.banda, f.qsoNr));
}

// The same with bare statements: the row, and the seeks, the province list
// and the statuses as the layer runs them, each prepared once.
class BareShow {
public:
    void show(long long rowid)
    {
        sqlite3_reset(row_.s);
        sqlite3_bind_int64(row_.s, 1, rowid);
        if (!row_.step()) return;
        readAll(row_.s);
        auto field = [&](const char* name) {
            for (int c = 0, n = sqlite3_column_count(row_.s); c < n; ++c)
                if (std::strcmp(sqlite3_column_name(row_.s, c), name) == 0) return q(text(row_.s, c));
            return QString();
        };
        const QString call = field("Call"), band = field("Banda"), nr = QString::number(rowid);
        const QString prefix = field("Prefisso"), country = field("Country"), province = field("Provincia");
        const double zoneCQ = sqlite3_column_double(row_.s, column("Zona CQ"));
        const double zoneITU = sqlite3_column_double(row_.s, column("Zona ITU"));
        const QString continent = field("Continente"), locator = field("Locator");
        sqlite3_reset(row_.s);

        benchmark::DoNotOptimize(status_.status(lookups::callStatusSql, call.trimmed(), band, nr));

        sqlite3_reset(prefix_.s);
        bindText(prefix_.s, 1, db::withoutTrailingBlanks(prefix));
        sqlite3_bind_double(prefix_.s, 2, zoneCQ);
        sqlite3_bind_double(prefix_.s, 3, zoneITU);
        bindText(prefix_.s, 4, continent);
        bindText(prefix_.s, 5, QString());
        if (prefix_.step()) readAll(prefix_.s);
        sqlite3_reset(prefix_.s);

        QString coded;
        sqlite3_reset(country_.s);
        bindText(country_.s, 1, db::withoutTrailingBlanks(country));
        if (country_.step()) {
            readAll(country_.s);
            coded = CodedEntry(q(text(country_.s, 1)), q(text(country_.s, 2)), 5);
            sqlite3_reset(province_.s);
            bindText(province_.s, 1, db::withoutTrailingBlanks(country));
            bindText(province_.s, 2, db::withoutTrailingBlanks(province));
            if (province_.step()) readAll(province_.s);
            sqlite3_reset(province_.s);
        }
        sqlite3_reset(country_.s);

        QVariantList params;
        const QString list = db::dialect::translate(lookups::provinceListSql(coded), {}, &params);
        auto& st = lists_[list];
        if (!st) st = std::make_unique<Stmt>(list.toStdString());
        sqlite3_reset(st->s);
        for (int i = 0; i < params.size(); ++i) bindText(st->s, i + 1, params[i].toString());
        QStringList entries;
        while (st->step()) entries << CodedEntry(q(text(st->s, 0)), q(text(st->s, 1)), 5);
        sqlite3_reset(st->s);
        benchmark::DoNotOptimize(entries);

        benchmark::DoNotOptimize(status_.status(lookups::countryStatusSql, coded.left(5).trimmed(), band, nr));
        benchmark::DoNotOptimize(status_.status(lookups::squareStatusSql, locator.left(4).trimmed(), band, nr));
    }

private:
    static void bindText(sqlite3_stmt* s, int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    int column(const char* name) const
    {
        for (int c = 0, n = sqlite3_column_count(row_.s); c < n; ++c)
            if (std::strcmp(sqlite3_column_name(row_.s, c), name) == 0) return c;
        return 0;
    }

    Stmt row_{kPreviousRowSql};
    Stmt prefix_{R"(SELECT rowid,* FROM "Prefissi" WHERE ("Prefisso","Zona CQ","Zona ITU","Continente","Country") >= )"
                 R"((?,?,?,?,?) ORDER BY "Prefisso","Zona CQ","Zona ITU","Continente","Country",rowid LIMIT 1)"};
    Stmt country_{R"(SELECT rowid,* FROM "Country" WHERE "Country"=? ORDER BY "Country",rowid LIMIT 1)"};
    Stmt province_{R"(SELECT rowid,* FROM "Provincie" WHERE "Country"=? AND "Provincia"=? )"
                   R"(ORDER BY "Country","Provincia",rowid LIMIT 1)"};
    BareStatus status_;
    std::map<QString, std::unique_ptr<Stmt>> lists_;
};

// Shows a window and runs the event loop until it has painted and nothing
// else is waiting.
void showAndPaint(QWidget* w)
{
    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) painted = true;
            return false;
        }
    } spy;
    w->installEventFilter(&spy);
    w->show();
    for (int i = 0; i < 1000 && !spy.painted; ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->removeEventFilter(&spy);
}

// The QSO the list view's row action picks: the middle one of the log.
long long pickedQso() { return env->logKeys[env->logKeys.size() / 2]; }

void registerCases()
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;

    add("CallKeystroke/Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const db::CommandRead key;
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
        for (auto _ : state) {
            const bench::BareRead read(bare);
            bareKeystroke(env->probes[i++ % env->probes.size()], false, none);
        }
    });
    add("CallKeystroke/BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        std::map<std::string, std::unique_ptr<Stmt>> cache;
        std::size_t i = 0;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            bareKeystroke(env->probes[i++ % env->probes.size()], true, cache);
        }
    });

    // The parts of a keystroke, through the layer.
    const std::pair<const char*, std::function<void(const Probe&)>> parts[] = {
        {"KeystrokePart/Status",
         [](const Probe& p) {
             benchmark::DoNotOptimize(lookups::callStatus(q(p.call), q(p.band), QString::number(p.qsoNr)));
         }},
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
            for (auto _ : state) {
                const db::CommandRead key;
                part(env->probes[i++ % env->probes.size()]);
            }
        });

    // Showing a QSO: the row and every lookup its fields run (no window).
    add("ShowQso/Layer", kMicrosecond, [](benchmark::State& state) {
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        rs->moveLast();
        for (long long b : env->middle) rs->setBookmark(b);
        std::size_t i = 0;
        for (auto _ : state) {
            const db::CommandRead shown;
            rs->setBookmark(env->middle[i++ % env->middle.size()]);
            showQso(*rs);
        }
    });
    add("ShowQso/BareSqlite", kMicrosecond, [](benchmark::State& state) {
        BareShow shower;
        std::size_t i = 0;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            shower.show(env->logKeys[std::size_t(env->middle[i++ % env->middle.size()])]);
        }
    });

    add("CountryStatus/Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const db::CommandRead key;
            const Probe& p = env->probes[i++ % env->probes.size()];
            benchmark::DoNotOptimize(lookups::countryStatus(q(p.country), q(p.band), QString::number(p.qsoNr)));
        }
    });
    add("CountryStatus/BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        BareStatus bareStatus;
        std::size_t i = 0;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            const Probe& p = env->probes[i++ % env->probes.size()];
            benchmark::DoNotOptimize(
                bareStatus.status(lookups::countryStatusSql, q(p.country), q(p.band), QString::number(p.qsoNr)));
        }
    });

    // The square status of each typed locator: the probes' own squares, and
    // the busiest square on a band it was never worked on (sixth character
    // typed: both statements run and find nothing).
    add("SquareStatus/Layer", kMicrosecond, [](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            const db::CommandRead key;
            const Probe& p = env->probes[i++ % env->probes.size()];
            benchmark::DoNotOptimize(lookups::squareStatus(q(p.locator), q(p.band), QString::number(p.qsoNr)));
        }
    });
    add("SquareStatus/BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        BareStatus bareStatus;
        std::size_t i = 0;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            const Probe& p = env->probes[i++ % env->probes.size()];
            benchmark::DoNotOptimize(bareStatus.status(lookups::squareStatusSql, q(p.locator).left(4).trimmed(),
                                                       q(p.band), QString::number(p.qsoNr)));
        }
    });
    add("SquareUnworked/Layer", kMicrosecond, [](benchmark::State& state) {
        const Probe& p = env->unworkedSquare;
        for (auto _ : state) {
            const db::CommandRead key;
            benchmark::DoNotOptimize(lookups::squareStatus(q(p.locator), q(p.band), QString::number(p.qsoNr)));
        }
    });
    add("SquareUnworked/BareSqlitePrepared", kMicrosecond, [](benchmark::State& state) {
        BareStatus bareStatus;
        const Probe& p = env->unworkedSquare;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            benchmark::DoNotOptimize(
                bareStatus.status(lookups::squareStatusSql, q(p.locator).left(4), q(p.band), QString::number(p.qsoNr)));
        }
    });

    // One move and its row; the layer's moves in one command, as the bare
    // connection's in one read, or each a command (a key press) of its own.
    auto moves = [](benchmark::State& state, bool commandEach) {
        auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
        rs->moveLast();
        rs->setBookmark(env->middle.front());
        std::optional<db::CommandRead> all;
        if (!commandEach) all.emplace();
        bool forward = true;
        for (auto _ : state) {
            std::optional<db::CommandRead> key;
            if (commandEach) key.emplace();
            if (forward) rs->moveNext();
            else rs->movePrevious();
            forward = !forward;
            benchmark::DoNotOptimize(rs->value(2));
        }
    };
    add("MoveNextPrevious/Layer", kMicrosecond, [moves](benchmark::State& state) { moves(state, false); });
    add("MoveNextPrevious/OneCommandEach", kMicrosecond, [moves](benchmark::State& state) { moves(state, true); });
    add("MoveNextPrevious/BareSqlite", kMicrosecond, [](benchmark::State& state) {
        const std::vector<long long>& keys = env->logKeys;
        Stmt row(kPreviousRowSql);
        std::size_t pos = std::size_t(env->middle.front());
        bool forward = true;
        const bench::BareRead read(bare);
        for (auto _ : state) {
            pos = forward ? pos + 1 : pos - 1;
            forward = !forward;
            sqlite3_bind_int64(row.s, 1, keys[pos]);
            row.step();
            readAll(row.s);
            sqlite3_reset(row.s);
        }
    });

    add("OpenLogDynaset/Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            const db::CommandRead command;
            auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
            rs->moveLast();
            benchmark::DoNotOptimize(rs->recordCount());
        }
    });
    add("OpenLogDynaset/BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            const bench::BareRead read(bare);
            benchmark::DoNotOptimize(bareOpenLog());
        }
    });

    // The window made by the "Log" command; what it queues runs in the
    // event loop's own commands.
    add("OpenLogWindow/Window", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            LogForm* w = nullptr;
            {
                const db::CommandRead command;
                w = new LogForm;
            }
            showAndPaint(w);
            state.PauseTiming();
            delete w;
            state.ResumeTiming();
        }
    });
    // The window's statements: its lists, its record set, its last QSO shown.
    add("OpenLogWindow/BareSqlite", kMillisecond, [](benchmark::State& state) {
        const char* const lists[] = {"select Country,Descrizione from Country",
                                     "Select Provincia,Descrizione from Provincie",
                                     R"(SELECT Banda,Frequenza FROM "UserRTX" ORDER BY Frequenza, "UserRTX".rowid)",
                                     R"(SELECT Modo,Codice FROM "Modi" ORDER BY Codice, "Modi".rowid)",
                                     R"(SELECT Propagazione,Codice FROM "Propagazione" ORDER BY Codice, )"
                                     R"("Propagazione".rowid)"};
        BareShow shower;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            for (const char* sql : lists) {
                Stmt st(sql);
                QStringList entries;
                while (st.step()) entries << CodedEntry(q(text(st.s, 0)), q(text(st.s, 1)), 5);
                benchmark::DoNotOptimize(entries);
            }
            benchmark::DoNotOptimize(bareOpenLog());
            shower.show(env->logKeys.back());
        }
    });

    add("ListView/Layer", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            const db::CommandRead command;
            benchmark::DoNotOptimize(MainDatabase->openDynaset(qso::kLogListSql)->positionCount());
        }
    });
    add("ListView/BareSqlite", kMillisecond, [](benchmark::State& state) {
        for (auto _ : state) {
            const bench::BareRead read(bare);
            std::vector<long long> keys;
            Stmt k(R"(SELECT "Log".rowid FROM "Log" ORDER By DataQso DESC ,QsoNr,"Log".rowid)");
            while (k.step()) keys.push_back(sqlite3_column_int64(k.s, 0));
            benchmark::DoNotOptimize(keys.size());
        }
    });

    add("ListViewPick/Layer", kMillisecond, [](benchmark::State& state) {
        const QString find = QStringLiteral("QsoNr = ") + QString::number(pickedQso());
        for (auto _ : state) {
            state.PauseTiming();
            auto rs = MainDatabase->openDynaset(qso::kLogOrderSql);
            rs->moveLast();
            state.ResumeTiming();
            {
                const db::CommandRead pick;
                rs->findFirst(find);
                showQso(*rs);
            }
            state.PauseTiming();
            rs.reset();
            state.ResumeTiming();
        }
    });
    // The keys read from the first to the QSO picked, kept, and the QSO shown.
    add("ListViewPick/BareSqlite", kMillisecond, [](benchmark::State& state) {
        const long long picked = pickedQso();
        BareShow shower;
        for (auto _ : state) {
            const bench::BareRead read(bare);
            std::vector<long long> keys;
            Stmt k(kLogKeysSql);
            while (k.step()) {
                keys.push_back(sqlite3_column_int64(k.s, 0));
                if (keys.back() == picked) break;
            }
            shower.show(keys.back());
        }
    });
}

// ---- Summary ----------------------------------------------------------------------

// Cases timed again as the first call in a fresh process.
const std::vector<std::string> kFirstCalls = {
    "CallKeystroke/Layer",  "CallKeystroke/BareSqlitePrepared",  "ShowQso/Layer",        "ShowQso/BareSqlite",
    "SquareUnworked/Layer", "SquareUnworked/BareSqlitePrepared", "OpenLogDynaset/Layer", "OpenLogDynaset/BareSqlite",
    "OpenLogWindow/Window", "OpenLogWindow/BareSqlite",          "ListViewPick/Layer",   "ListViewPick/BareSqlite"};

void printSummary(const bench::Reporter& r, const vesk::bench::FirstCalls& firstCalls)
{
    std::printf("\nLog window on %lld QSOs, CPU time per call\n", env->qsos);
    bench::printComparisons(r,
                            {
                                {"CallKeystroke", "Layer", "BareSqlitePrepared", 1.5, 0.001},
                                {"ShowQso", "Layer", "BareSqlite", 1.5, 0.001},
                                {"CountryStatus", "Layer", "BareSqlitePrepared", 1.5, 0.001},
                                {"SquareStatus", "Layer", "BareSqlitePrepared", 1.5, 0.001},
                                {"SquareUnworked", "Layer", "BareSqlitePrepared", 1.5, 0.001},
                                {"MoveNextPrevious", "Layer", "BareSqlite", 2, 0.001},
                                {"MoveNextPrevious", "OneCommandEach", "BareSqlite", 0, 0.001},
                                {"OpenLogDynaset", "Layer", "BareSqlite", 2, 0.100},
                                {"OpenLogWindow", "Window", "BareSqlite", 0, 0.100},
                                {"ListView", "Layer", "BareSqlite", 1.2, 0},
                                {"ListViewPick", "Layer", "BareSqlite", 0, 0.150},
                            },
                            {}, firstCalls);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    // Every event a command, as in the program.
    ui::GuardedApplication app(argc, argv);
    const bool firstCall = bench::isFirstCallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Env e;
    env = &e;
    try {
        if (!e.folder.isValid()) throw std::runtime_error("no temporary folder");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, e.folder.filePath("settings"));
        // A first-call child works in its parent's program folder, on the log made ready there.
        const QString programFolder = firstCall ? bench::firstCallFolder() : e.folder.path();
        const QString path = QDir(programFolder).filePath("VESK.MDB");
        const char* given = std::getenv("VESK_BENCH_DB");
        if (!firstCall && given && *given) {
            if (!QFile::copy(QString::fromLocal8Bit(given), path))
                throw std::runtime_error(std::string("cannot copy ") + given);
        } else if (!firstCall) {
            const char* n = std::getenv("VESK_BENCH_N");
            const auto r = genlog::generate(VESK_STARTER_DB, path.toStdString(), n && *n ? std::atoll(n) : 1000000, 1,
                                            genlog::benchShape());
            std::printf("Generated %lld QSOs in %.1f s\n", r.count, r.seconds);
        }
        auto openBare = [&] {
            if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                throw std::runtime_error("cannot open the log copy");
            // The same page cache as the layer's connection: the ratios then measure the layer alone.
            sqlite3_exec(bare, "PRAGMA cache_size=-65536; PRAGMA mmap_size=4294967296", nullptr, nullptr, nullptr);
            db::registerDialectFunctions(bare);
        };
        openBare();
        addManagers();
        loadProbes();
        loadLogKeys();
        findUnworkedSquare();
        if (firstCall) {
            // Nothing read before the case, through either connection.
            sqlite3_close(bare);
            openBare();
        }
        data::openSharedTables(programFolder);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_log: %s\n", ex.what());
        return 1;
    }

    registerCases();
    bench::Reporter reporter(true);
    // As after start-up: the main window is up and painted before the case.
    QMainWindow mainWindow;
    if (firstCall) {
        mainWindow.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Log"));
        mainWindow.statusBar()->showMessage(QStringLiteral("Vesk"));
        showAndPaint(&mainWindow);
        bench::dropPageCacheIfAsked();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (firstCall) {
        bench::reportFirstCall(reporter);
    } else {
        printSummary(reporter, bench::timeFirstCalls(kFirstCalls, e.folder.path()));
    }

    resetSharedState();
    sqlite3_close(bare);
    return 0;
}
