// The main window's map on a big log: the world map loaded and every worked
// square drawn over it (selection "": the whole log), a zoom step redrawn,
// and the overlay's grouped query through the record-set layer against the
// same statement run with bare SQLite on the same file.
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_maps
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is
// generated in a temporary program folder. The map pictures come from the
// build's program folder (target "resources").
//
// Cases:
//   SquareMap/Window     a SQUARE request to the map receiver with the picture
//                        not yet shown: wm.jpg loaded, the field grid and one
//                        box per worked square drawn, the view painted
//   PictureLoad/Window   wm.jpg alone shown in the view
//   ZoomStep/Window      one step of the "Mappa" zoom (in, then out), the view
//                        painted; the picture is not loaded again
//   SquareQuery/Layer    the overlay's grouped statement read as the overlay
//                        reads it (one key per square)
//   SquareQuery/BareSqlite  the same statement, translated, with bare SQLite
//
// SquareMap/Window and SquareQuery are also timed as the first call in a
// fresh process (see BenchReport.h).

#include "BareStmt.h"
#include "BenchLog.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "maps/MainMap.h"
#include "maps/Overlays.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/JetText.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Recordset.h"
#include "platform/imageview/ImageView.h"
#include "platform/ui/Messages.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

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

struct Env {
    QTemporaryDir folder;
    long long qsos = 0;
    imageview::ImageView* view = nullptr;
    maps::MainMap* map = nullptr;
    QStringList status;
} env;

// The grouped statement read as the overlay walks it: the keys counted once.
int layerSquares()
{
    auto rs = MainDatabase->openForwardOnly(maps::squareSql(QString()));
    int keys = 0;
    QString current;
    bool first = true;
    while (!rs->eof()) {
        const QVariant key = rs->value(0);
        const QString text = key.toString();
        if (first || text != current) {
            first = false;
            current = text;
            benchmark::DoNotOptimize(!rs->value(1).isNull() && rs->value(1).toInt() != 0);
            ++keys;
        }
        rs->moveNext();
    }
    return keys;
}

int bareSquares(Stmt& s)
{
    sqlite3_reset(s.s);
    int keys = 0;
    std::string current;
    bool first = true;
    while (s.step()) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0));
        const std::string text = p ? p : "";
        if (first || text != current) {
            first = false;
            current = text;
            benchmark::DoNotOptimize(sqlite3_column_int(s.s, 1) != 0);
            ++keys;
        }
    }
    return keys;
}

// A request text not sent before: the receiver leaves out a repeated one.
QString nextRequest()
{
    static int n = 0;
    ++n;
    return QStringLiteral("SQUARE%1:%2:%3")
        .arg(n / 3600 % 24, 2, 10, QChar(u'0'))
        .arg(n / 60 % 60, 2, 10, QChar(u'0'))
        .arg(n % 60, 2, 10, QChar(u'0'));
}

// Paints what the view has queued, as the event loop would.
void paint()
{
    env.view->viewport()->repaint();
    QCoreApplication::processEvents();
}

// A first-call child times one run of its case.
bool firstCallChild = false;
int iterations() { return firstCallChild ? 1 : 3; }

void registerCases()
{
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("SquareMap/Window",
                                 [](benchmark::State& state) {
                                     for (auto _ : state) {
                                         CurrentMapPath.clear();  // the picture is loaded as on a first request
                                         env.map->request(nextRequest());
                                         paint();
                                     }
                                     if (env.view->pictureWidth() <= 0) state.SkipWithError("no picture shown");
                                     state.counters["annotations"] = env.view->annotationCount();
                                 })
        ->Unit(kMillisecond)
        ->Iterations(iterations());
    // The picture alone: what the request spends before its overlay.
    benchmark::RegisterBenchmark("PictureLoad/Window",
                                 [](benchmark::State& state) {
                                     const QString file = QDir(ProgramFolder).filePath(QStringLiteral("wm.jpg"));
                                     for (auto _ : state)
                                         if (!env.view->showPicture(file)) state.SkipWithError("wm.jpg not shown");
                                     state.counters["width"] = env.view->pictureWidth();
                                     CurrentMapPath.clear();
                                 })
        ->Unit(kMillisecond)
        ->Iterations(iterations());
    benchmark::RegisterBenchmark("ZoomStep/Window", [](benchmark::State& state) {
        CurrentMapPath.clear();
        env.map->request(nextRequest());
        paint();
        const int drawn = env.view->annotationCount();
        bool in = true;
        for (auto _ : state) {
            if (in) env.map->zoomIn();
            else env.map->zoomOut();
            in = !in;
            paint();
        }
        // A picture loaded again would have dropped the drawing.
        if (env.view->annotationCount() != drawn || drawn == 0) state.SkipWithError("the picture was loaded again");
        state.counters["annotations"] = drawn;
    })->Unit(kMillisecond);
    benchmark::RegisterBenchmark("SquareQuery/Layer",
                                 [](benchmark::State& state) {
                                     int keys = 0;
                                     for (auto _ : state) keys = layerSquares();
                                     state.counters["squares"] = keys;
                                 })
        ->Unit(kMillisecond)
        ->Iterations(iterations());
    benchmark::RegisterBenchmark("SquareQuery/BareSqlite",
                                 [](benchmark::State& state) {
                                     int keys = 0;
                                     for (auto _ : state) {
                                         Stmt s(db::dialect::translate(maps::squareSql(QString())));
                                         keys = bareSquares(s);
                                     }
                                     state.counters["squares"] = keys;
                                 })
        ->Unit(kMillisecond)
        ->Iterations(iterations());
}

// The program folder's map files beside the starter database of the build.
void copyMapFiles()
{
    const QDir from = QFileInfo(QStringLiteral(VESK_STARTER_DB)).dir();
    for (const char* name : {"wm.jpg", "Pointer.bmp"}) {
        const QString source = from.filePath(QString::fromLatin1(name));
        if (!QFile::copy(source, env.folder.filePath(QString::fromLatin1(name))))
            throw std::runtime_error("cannot copy " + source.toStdString() + " (build the target resources)");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    firstCallChild = bench::isFirstCallChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ui::ScriptedMessages messages;
    try {
        if (!env.folder.isValid()) throw std::runtime_error("no temporary folder");
        // A first-call child works in its parent's program folder, on the log read by nothing before its case.
        ProgramFolder = firstCallChild ? bench::firstCallFolder() : env.folder.path();
        const QString path = firstCallChild ? QDir(ProgramFolder).filePath(QStringLiteral("VESK.MDB"))
                                            : bench::prepareLog(env.folder.path(), VESK_STARTER_DB);
        if (!firstCallChild) copyMapFiles();
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the log copy");
        db::registerDialectFunctions(bare);
        data::openSharedTables(ProgramFolder);
        // The same page cache as the layer's connection.
        {
            sqlite3_stmt* size = nullptr;
            sqlite3_prepare_v2(db::rawHandle(*MainDatabase), "PRAGMA cache_size", -1, &size, nullptr);
            if (sqlite3_step(size) == SQLITE_ROW) {
                const std::string sql = "PRAGMA cache_size=" + std::to_string(sqlite3_column_int64(size, 0));
                sqlite3_exec(bare, sql.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_finalize(size);
        }
        if (!firstCallChild) {
            env.qsos = MainDatabase->openSnapshot(QStringLiteral("SELECT count(*) FROM Log"))->value(0).toLongLong();
            // Every page of the log read once, so that no case pays for the first reads from disk.
            {
                Stmt warm(QStringLiteral("SELECT max(Locator), max(QslRicevuta) FROM Log"));
                warm.step();
            }
            layerSquares();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_maps: %s\n", e.what());
        return 1;
    }

    // The main window's map: the view at a usual size, the world map, no pointer.
    auto view = std::make_unique<imageview::ImageView>();
    view->resize(1000, 700);
    view->show();
    env.view = view.get();
    auto map = std::make_unique<maps::MainMap>(*view, [](const QString& s) { env.status << s; });
    env.map = map.get();
    MapImage = QStringLiteral("wm.jpg");
    MapPointerX = MapPointerY = 0;
    SelectionFilter.clear();

    registerCases();
    bench::Reporter reporter(true);
    if (firstCallChild) bench::dropPageCacheIfAsked();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (firstCallChild) {
        bench::reportFirstCall(reporter);
        map.reset();
        view.reset();
        resetSharedState();
        sqlite3_close(bare);
        return 0;
    }
    const bench::FirstCalls firstCalls =
        bench::timeFirstCalls({"SquareMap/Window", "SquareQuery/Layer", "SquareQuery/BareSqlite"}, env.folder.path());

    std::printf("\nMain window map on %lld QSOs (CPU time; wall clock in brackets)\n", env.qsos);
    bench::printComparisons(reporter,
                            {{"SquareMap", "Window", "BareSqlite", 0, 1.0},
                             {"PictureLoad", "Window", "BareSqlite", 0, 0},
                             {"ZoomStep", "Window", "BareSqlite", 0, 0},
                             {"SquareQuery", "Layer", "BareSqlite", 1.5, 0}},
                            {}, firstCalls);
    for (const char* name : {"SquareMap/Window", "PictureLoad/Window", "ZoomStep/Window"})
        if (auto t = reporter.seconds.find(name); t != reporter.seconds.end())
            std::printf("  %-18s wall %10s\n", name, bench::human(t->second).c_str());
    if (!env.status.isEmpty()) std::printf("status: %s\n", env.status.join(QStringLiteral(" / ")).toUtf8().constData());
    if (!messages.shown.isEmpty())
        std::printf("messages shown: %s\n", messages.texts().join(QStringLiteral(" / ")).toUtf8().constData());

    map.reset();
    view.reset();
    resetSharedState();
    sqlite3_close(bare);
    return 0;
}
