// The printed reports and the HTML award pages on a big log.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_reports
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is
// written into the temp folder first and removed afterwards. The log is
// copied into a temporary program folder.
//
// Cases:
//   SLog/<report>/Layer       the print menu's SLog rebuild and reduction on
//                             the whole log (empty selection; the notes report
//                             selects "IOTA")
//   SLog/<report>/BareSqlite  the same statements with bare SQLite calls in one
//                             transaction: delete, then insert ... select of the
//                             row each entity keeps (the notes report: all its
//                             QSOs, references cut by hand, repeats deleted)
//   SLog/<report>/BareSqliteWalk  the way SLog was built before, for
//                             comparison: every QSO appended, the keys walked in
//                             order, the extra rows deleted one at a time
//   Print/<rows>              SLog of that many rows printed with logv.rpt to a
//                             PDF; the summary adds the memory the printing took
//                             (its peak resident size less the size before)
//   Html/<page>               each HTML page command over the whole log, the
//                             grid built from the log's distinct keys
//
// With VESK_BENCH_KEEP set the temporary folder (pages, PDF) is left behind.

#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/print/PdfPrinter.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/Messages.h"
#include "stats/AwardWindow.h"
#include "stats/reports/HtmlPages.h"
#include "stats/reports/PrintReports.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vesk;

namespace {

constexpr double kSLogRatio = 1.5;
constexpr double kSLogSeconds = 2.0;
constexpr double kPrintSeconds = 10.0;
constexpr double kHtmlSeconds = 2.0;

struct Env {
    std::string log;
    bool generated = false;
    fs::path folder;
    std::map<std::string, long> peakKb;
} env;

// The build's program folder, beside the starter database.
fs::path programFiles() { return fs::path(VESK_STARTER_DB).parent_path(); }

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKb(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// The memory a piece of work takes: the peak resident size, set back to the
// present size before the work (Linux clear_refs 5), less the size before.
class MemoryTaken {
public:
    MemoryTaken()
    {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            reset_ = std::fputs("5", f) >= 0;
            reset_ = std::fclose(f) == 0 && reset_;
        }
        before_ = statusKb("VmRSS");
    }
    // -1 when the peak could not be set back: the process-wide peak would
    // hold what came before.
    long kb() const { return reset_ && before_ >= 0 ? std::max(0L, statusKb("VmHWM") - before_) : -1; }

private:
    bool reset_ = false;
    long before_ = -1;
};

// ---- bare SQLite -----------------------------------------------------------

struct Bare {
    sqlite3* db = nullptr;
    Bare()
    {
        const std::string path = (env.folder / "VESK.MDB").string();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        exec("PRAGMA cache_size=-65536; PRAGMA mmap_size=4294967296");  // as the layer opens it
    }
    ~Bare() { sqlite3_close(db); }
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string what = sql + ": " + (err ? err : "");
            sqlite3_free(err);
            throw std::runtime_error(what);
        }
    }
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
        return s;
    }
};

// The reduction by hand: keys in order, every repeat deleted by rowid.
void bareReduce(Bare& b, const std::string& keyed)
{
    std::vector<sqlite3_int64> drop;
    sqlite3_stmt* s = b.prepare(keyed);
    std::string last;
    bool first = true;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 1);
        std::string key = t ? reinterpret_cast<const char*>(t) : "";
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!first && key == last) drop.push_back(sqlite3_column_int64(s, 0));
        else {
            last = key;
            first = false;
        }
    }
    sqlite3_finalize(s);
    sqlite3_stmt* del = b.prepare("DELETE FROM SLog WHERE rowid=?1");
    for (sqlite3_int64 id : drop) {
        sqlite3_bind_int64(del, 1, id);
        sqlite3_step(del);
        sqlite3_reset(del);
    }
    sqlite3_finalize(del);
}

struct BareReport {
    std::string where, order, keyed;  // keyed: rowid and key, ordered
    bool notes = false;
    std::string kept;  // the QsoNr of the row each entity keeps
};

// walk: every selected QSO appended, then all but one per entity deleted one
// at a time (the way SLog was built before); otherwise the statements the
// layer runs now: only the row each entity keeps is appended.
void bareSLog(const BareReport& r, bool walk)
{
    Bare b;
    b.exec("BEGIN");
    b.exec("DELETE FROM SLog");
    if (walk || r.kept.empty()) {
        b.exec("INSERT INTO SLog SELECT * FROM Log " + r.where + " ORDER BY " + r.order +
               (r.keyed.empty() ? "" : ",QsoNr"));
    } else {
        b.exec("INSERT INTO SLog SELECT * FROM Log WHERE QsoNr IN (" + r.kept + ") ORDER BY " + r.order + ",QsoNr");
    }
    if (r.notes) {
        std::vector<std::pair<sqlite3_int64, std::string>> keep;
        std::vector<sqlite3_int64> drop;
        sqlite3_stmt* s = b.prepare("SELECT rowid, Note FROM SLog");
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 1);
            const std::string note = t ? reinterpret_cast<const char*>(t) : "";
            const auto at = note.find("IOTA");
            const auto close = at == std::string::npos ? at : note.find(']', at);
            if (close == std::string::npos) drop.push_back(sqlite3_column_int64(s, 0));
            else keep.emplace_back(sqlite3_column_int64(s, 0), note.substr(at, close - at));
        }
        sqlite3_finalize(s);
        sqlite3_stmt* upd = b.prepare("UPDATE SLog SET Note=?1 WHERE rowid=?2");
        for (const auto& [id, ref] : keep) {
            sqlite3_bind_text(upd, 1, ref.c_str(), int(ref.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(upd, 2, id);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_finalize(upd);
        sqlite3_stmt* del = b.prepare("DELETE FROM SLog WHERE rowid=?1");
        for (sqlite3_int64 id : drop) {
            sqlite3_bind_int64(del, 1, id);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        sqlite3_finalize(del);
    }
    if (!r.keyed.empty() && (walk || r.notes)) {
        if (walk) bareReduce(b, r.keyed);
        else
            b.exec(
                "DELETE FROM SLog WHERE rowid IN (SELECT rowid FROM (SELECT rowid, row_number() OVER (PARTITION BY "
                "Note ORDER BY QslRicevuta,rowid) = 1 AS Keep FROM SLog) WHERE NOT Keep)");
    }
    b.exec("COMMIT");
}

std::map<std::string, BareReport> bareReports()
{
    const std::string first = "(CASE WHEN QslRicevuta<0 THEN 0 WHEN QslRicevuta=0 THEN 1 ELSE 2 END)";
    auto field = [&first](const std::string& cond, const std::string& order, const std::string& key) {
        return BareReport{"WHERE " + cond, order,
                          "SELECT rowid, " + key + " FROM SLog ORDER BY " + key + " COLLATE NOCASE, QslRicevuta", false,
                          "SELECT min(" + first + "*1099511627776+QsoNr) % 1099511627776 FROM Log WHERE " + cond +
                              " GROUP BY " + key};
    };
    BareReport square = field("Locator<>''", "Locator", "substr(Locator,1,4)");
    square.kept = "SELECT CAST(substr(min(" + first +
                  " || lower(Locator) || char(1) || printf('%015d',QsoNr)),-15) "
                  "AS INTEGER) FROM Log NOT INDEXED WHERE Locator<>'' GROUP BY substr(Locator,1,4) COLLATE NOCASE";
    return {
        {"cmPLog", BareReport{"", "DataQso", "", false, ""}},
        {"cmPSquare", square},
        {"cmPPrefissi", field("Prefisso<>''", "Prefisso", "Prefisso")},
        {"cmPContinenti", field("Continente<>''", "Continente", "Continente")},
        {"cmPZone", field("\"Zona CQ\"<>0", "\"Zona CQ\"", "\"Zona CQ\"")},
        {"cmPCountry", field("Country<>''", "Country,QslRicevuta", "Country")},
        {"cmPProvincie", field("Provincia<>''", "Provincia", "Provincia")},
        {"cmPNote", BareReport{"WHERE Note LIKE '%IOTA%'", "Note",
                               "SELECT rowid, Note FROM SLog ORDER BY Note COLLATE NOCASE, QslRicevuta", true, ""}},
    };
}

// ---- cases -------------------------------------------------------------------

// A first-call child times one run of its case.
bool firstCallChild = false;

void add(const std::string& name, std::function<void(benchmark::State&)> body, int iterations = 3)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [body](benchmark::State& state) {
                                     try {
                                         body(state);
                                     } catch (const std::exception& e) {
                                         state.SkipWithError(e.what());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(firstCallChild ? 1 : iterations);
}

// A grid of the log's distinct keys, confirmed where any QSO of the key is.
std::unique_ptr<stats::AwardModel> grid(const QString& keyExpr, const QString& confirmed, int columns,
                                        const QString& where)
{
    auto m = std::make_unique<stats::AwardModel>(QStringList{"a", "b", "c", "d", "e"});
    QVector<stats::AwardRow> rows;
    db::Statement st = MainDatabase->prepare(
        QStringLiteral("SELECT %1, min(QslRicevuta) FROM Log %2 GROUP BY %1 ORDER BY %1").arg(keyExpr, where),
        db::Sql::Dialect);
    while (st.step()) {
        QStringList cells{st.text(0)};
        if (columns >= 3) cells << QStringLiteral("Descrizione di ") + st.text(0);
        cells << (st.integer(1) != 0 ? confirmed : QString());
        if (columns == 5) cells << QString() << st.text(0).toLower() + QStringLiteral(".gif");
        stats::AwardRow row;
        row.cells = cells;
        row.confirmed = st.integer(1) != 0;
        rows.append(row);
    }
    m->setRows(rows);
    return m;
}

void registerCases()
{
    for (const auto& [command, bare] : bareReports()) {
        const stats::PrintReport* report = stats::printReport(QString::fromStdString(command));
        const QString selection = command == "cmPNote" ? QStringLiteral("WHERE Note LIKE '*IOTA*'") : QString();
        add("SLog/" + command + "/Layer", [report, selection](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(stats::fillSLog(*MainDatabase, *report, selection));
        });
        const BareReport b = bare;
        add("SLog/" + command + "/BareSqlite", [b](benchmark::State& state) {
            for (auto _ : state) bareSLog(b, false);
        });
        if (!b.keyed.empty())
            add("SLog/" + command + "/BareSqliteWalk", [b](benchmark::State& state) {
                for (auto _ : state) bareSLog(b, true);
            });
    }

    for (int rows : {2000, 10000, 40000}) {
        add(
            "Print/" + std::to_string(rows),
            [rows](benchmark::State& state) {
                report::Layout layout;
                QString error;
                if (!report::loadLayout(QString::fromStdString((programFiles() / "logv.rpt").string()), &layout,
                                        &error))
                    throw std::runtime_error(error.toStdString());
                MainDatabase->execute(QStringLiteral("DELETE FROM SLog"));
                MainDatabase->execute(QStringLiteral("INSERT INTO SLog SELECT * FROM Log WHERE QsoNr<=%1").arg(rows));
                int pages = 0;
                const MemoryTaken memory;
                for (auto _ : state) {
                    print::PdfPrinter printer(QString::fromStdString((env.folder / "print.pdf").string()),
                                              QStringLiteral("print"));
                    report::PrinterSink sink(printer);
                    pages = report::printTable(*MainDatabase, QStringLiteral("SLog"), layout, sink, QDate(2024, 5, 10));
                    printer.endDoc();
                    if (!printer.ok()) throw std::runtime_error(printer.errorString().toStdString());
                }
                state.counters["pages"] = pages;
                env.peakKb["Print/" + std::to_string(rows)] = memory.kb();
            },
            1);
    }

    const QString fCountry = QStringLiteral("WHERE Country<>''");
    const QString fProv = QStringLiteral("WHERE Provincia<>''");
    const QString fSquare = QStringLiteral("WHERE Locator<>''");
    const QString fZone = QStringLiteral("WHERE [Zona CQ]<>0");
    // The grid is the window's work: built once, outside the timing.
    using Page = std::function<bool(const stats::AwardModel&, const QString&)>;
    auto html = [](const std::string& name, const QString& key, const QString& confirmed, int columns,
                   const QString& filtro, Page run) {
        add("Html/" + name, [=](benchmark::State& state) {
            ui::ScriptedMessages messages;
            const auto g = grid(key, confirmed, columns, filtro);
            for (auto _ : state) {
                messages.shown.clear();
                // Written, the page says where, and nothing else is shown.
                const bool written = run(*g, filtro);
                if (!written || messages.shown.size() != 1 ||
                    !messages.shown[0].text.startsWith(QStringLiteral("Pagina salvata nel file")))
                    throw std::runtime_error(
                        "page not written" +
                        (messages.shown.isEmpty() ? std::string() : ": " + messages.shown.last().text.toStdString()));
            }
            state.counters["rows"] = g->entityCount();
        });
    };
    using stats::PageOrder;
    html("ProvinceByProvince", "Provincia", "Confermata", 3, fProv,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeProvincePage(g, f, PageOrder::Grid); });
    html("ProvinceByDate", "Provincia", "Confermata", 3, fProv, [](const stats::AwardModel& g, const QString& f) {
        return stats::writeProvincePage(g, f, PageOrder::ByDate);
    });
    html("SquareBySquare", "Left(Locator,4)", "Confermato", 2, fSquare,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeSquarePage(g, f, PageOrder::Grid); });
    html("SquareByDate", "Left(Locator,4)", "Confermato", 2, fSquare,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeSquarePage(g, f, PageOrder::ByDate); });
    html("CountryByCountry", "Country", "Confermato", 5, fCountry,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeCountryPage(g, f, PageOrder::Grid); });
    html("CountryByDate", "Country", "Confermato", 5, fCountry,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeCountryPage(g, f, PageOrder::ByDate); });
    html("Zone", "[Zona CQ]", "Confermata", 2, fZone,
         [](const stats::AwardModel& g, const QString& f) { return stats::writeZonePage(g, f); });
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    firstCallChild = bench::isFirstCallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    long long qsos = 0;
    try {
        if (firstCallChild) {
            // The parent's program folder, its log read by nothing before the case.
            env.folder = bench::firstCallFolder().toStdString();
        } else {
            env.folder = fs::temp_directory_path() / ("vesk-bench-reports-" + std::to_string(getpid()));
            fs::create_directories(env.folder);
            env.log = genlog::benchLog(VESK_STARTER_DB, "vesk-bench-reports", env.generated);
            fs::copy_file(env.log, env.folder / "VESK.MDB", fs::copy_options::overwrite_existing);
            for (const char* t : {"Provincie.html", "Square.html", "Country.html", "Zone.html"})
                fs::copy_file(programFiles() / t, env.folder / t, fs::copy_options::overwrite_existing);
        }
        ProgramFolder = QString::fromStdString(env.folder.string());
        data::openSharedTables(ProgramFolder);
        if (!firstCallChild) {
            db::Statement n = MainDatabase->prepare(QStringLiteral("SELECT count(*) FROM Log"));
            if (n.step()) qsos = n.integer(0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reports: %s\n", e.what());
        return 1;
    }

    registerCases();
    bench::Reporter reporter;
    if (firstCallChild) bench::dropPageCacheIfAsked();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (firstCallChild) {
        bench::reportFirstCall(reporter);
        resetSharedState();
        return 0;
    }
    // Every case an operator waits for, once more as the first call in a fresh process.
    std::vector<std::string> firstCallCases;
    for (const auto& [command, bare] : bareReports())
        for (const char* variant : {"/Layer", "/BareSqlite"}) firstCallCases.push_back("SLog/" + command + variant);
    for (const auto& [name, s] : reporter.seconds)
        if (name.rfind("Html/", 0) == 0) firstCallCases.push_back(name);
    const bench::FirstCalls firstCalls =
        bench::timeFirstCalls(firstCallCases, QString::fromStdString(env.folder.string()));

    std::printf("\nReports on %lld QSOs (%s)\n", qsos, env.log.c_str());
    std::vector<bench::Comparison> lines;
    for (const auto& [command, bare] : bareReports()) {
        bench::Comparison c;
        c.name = "SLog/" + command;
        c.maxRatio = kSLogRatio;
        if (command != "cmPLog") c.maxSeconds = kSLogSeconds;
        lines.push_back(c);
    }
    bench::printComparisons(reporter, lines, {}, firstCalls);
    for (const auto& [name, s] : reporter.seconds)
        if (name.size() > 15 && name.compare(name.size() - 15, 15, "/BareSqliteWalk") == 0)
            std::printf("  %-28s %10s  (every QSO appended, then all but one per entity deleted)\n", name.c_str(),
                        bench::human(s).c_str());
    for (const auto& [name, s] : reporter.seconds) {
        const double limit = name.rfind("Print/", 0) == 0  ? kPrintSeconds
                             : name.rfind("Html/", 0) == 0 ? kHtmlSeconds
                                                           : 0;
        if (limit == 0) continue;
        std::printf("  %-28s %10s  [< %.0f s: %s]", name.c_str(), bench::human(s).c_str(), limit,
                    s < limit ? "ok" : "MISSED");
        if (env.peakKb.count(name)) {
            if (env.peakKb[name] < 0) std::printf("  memory taken: not measured (no clear_refs)");
            else std::printf("  memory taken %.1f MB", double(env.peakKb[name]) / 1024);
        }
        std::printf("\n");
        if (const auto f = firstCalls.find(name); f != firstCalls.end())
            std::printf("  %-28s first call in a fresh process%s %10s CPU, %10s wall\n", "",
                        bench::coldFirstCalls() ? " (cold cache)," : ",", bench::human(f->second.cpu).c_str(),
                        bench::human(f->second.wall).c_str());
    }
    for (const auto& [name, what] : reporter.errors) std::printf("  %-28s FAILED: %s\n", name.c_str(), what.c_str());

    resetSharedState();
    std::error_code ec;
    // VESK_BENCH_KEEP leaves the pages and the PDF for a look.
    if (std::getenv("VESK_BENCH_KEEP")) {
        std::printf("\nOutput kept in %s\n", env.folder.c_str());
        fs::remove(env.folder / "VESK.MDB", ec);
        if (env.generated) fs::remove(env.log, ec);
        return 0;
    }
    fs::remove_all(env.folder, ec);
    if (env.generated) fs::remove(env.log, ec);
    return 0;
}
