// A burst of DX-cluster spots through the telnet window on a big log: each
// received line cut out of the byte stream, its band looked up in the
// station's band table, the band filter applied, the line appended to the
// pane (trimmed past its limit), the band announced, and the spotted call
// checked in the worked-by-band window (the real one, counting on the log).
//
//   build/tools/genlog/genlog build/vesk/VESK.MDB.starter /tmp/log.mdb
//   VESK_BENCH_DB=/tmp/log.mdb ./build/bench/bench_links
//
// Without VESK_BENCH_DB a log of VESK_BENCH_N QSOs (default 1000000) is
// generated in a temporary program folder. VESK_BENCH_SPOTS sets the burst
// (default 10000 lines).
//
// The burst is handed to the window's engine in pieces of a TCP segment, the
// event loop turned between pieces (the pane and the grid painted); a fake
// player ends each announcement at once.
//
// Cases:
//   Burst/Window        the whole burst, the automatic check on; the calls
//                       checked are counted in the worked-by-band window
//                       (of the spots of one piece, the latest call alone)
//   BurstNoCheck/Window the same burst without the check
//   Checks/Window       the checks alone: each spotted call the filter lets
//                       through written into the worked-by-band window
// Before each burst the file is written to, so that no burst finds the counts
// of the one before kept.

#include "BenchLog.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "common/WindowKinds.h"
#include "data/SharedTables.h"
#include "links/ClusterWindow.h"
#include "links/Registration.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Registry.h"
#include "platform/ui/WindowRegistry.h"
#include "stats/Registration.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr int kSegment = 1448;  // bytes handed over at once, as a TCP segment

struct Env {
    QTemporaryDir folder;
    long long qsos = 0;
    int spots = 10000;
    QByteArray burst;
    QStringList checked;           // the calls of the spots the band filter lets through
    long long checkedCounted = 0;  // the calls the last burst checked, counted in the worked window
    int filtered = 0;              // spots the filter holds back
    sound::FakePlayer player;
    TNCtelnet* window = nullptr;
} env;

void station(const QString& field, const QVariant& value)
{
    UserTable->edit();
    UserTable->setValue(field, value);
    UserTable->update();
}

// Spots of calls in the log on their bands, one in ten of a call never
// worked, one in twenty on a band the filter leaves out (2 m, 70 cm) and
// one in fifty on a frequency of no band.
void makeBurst()
{
    struct Band {
        QString name;
        double from, to;
    };
    std::vector<Band> bands;
    for (auto rs = MainDatabase->openSnapshot(QStringLiteral("SELECT Banda,FrequenzaI,FrequenzaF FROM UserRTX"));
         !rs->eof(); rs->moveNext())
        bands.push_back({rs->value(0).toString(), rs->value(1).toDouble(), rs->value(2).toDouble()});
    auto band = [&bands](const QString& name) -> const Band* {
        for (const Band& b : bands)
            if (b.name == name) return &b;
        return nullptr;
    };
    const long long step = std::max(1LL, env.qsos / env.spots);
    auto rs = MainDatabase->openForwardOnly(
        QStringLiteral("SELECT Call,Banda FROM Log WHERE QsoNr % %1 = 0 ORDER BY QsoNr").arg(step));
    QRandomGenerator random(7);
    const char* const spotters[] = {"K1TTT", "IK2XYZ-5", "DL1ABC", "JA1RL", "VE7CC", "G4ABC", "I0ZZZ-1"};
    int n = 0;
    for (; n < env.spots && !rs->eof(); rs->moveNext(), ++n) {
        QString call = rs->value(0).toString().trimmed().toUpper();
        QString bandName = rs->value(1).toString();
        if (call.isEmpty() || call.contains(u' ')) call = QStringLiteral("W%1AA").arg(n % 10);
        if (n % 10 == 3) call = QStringLiteral("Q%1ZZ").arg(n);  // never worked
        double freq;
        const bool held = n % 20 == 7;
        if (held) bandName = n % 40 == 7 ? QStringLiteral("  2 m") : QStringLiteral(" 70cm");
        const Band* b = band(bandName);
        if (n % 50 == 11 || !b) freq = 5357.0;  // no band
        else freq = b->from + (b->to - b->from) * random.bounded(1000) / 1000.0;
        if (freq == 5357.0 || held) ++env.filtered;
        else env.checked << call;
        const QString line = QStringLiteral("DX de %1:%2  %3  %4%5Z")
                                 .arg(QString::fromLatin1(spotters[n % 7]))
                                 .arg(QString::number(freq, 'f', 1), 12)
                                 .arg(call, -12)
                                 .arg(QStringLiteral("CQ CQ UP 1"), -30)
                                 .arg(n % 2400, 4, 10, QChar(u'0'));
        env.burst += line.toLatin1() + "\r\n";
    }
    env.spots = n;
}

void feed(const QByteArray& bytes)
{
    cluster::ClusterEngine* engine = env.window->engine();
    for (qsizetype at = 0; at < bytes.size(); at += kSegment) {
        engine->receive(bytes.mid(at, kSegment));
        while (engine->busy()) env.player.complete();
        QCoreApplication::processEvents();
    }
}

QLineEdit* hrdBox(const QString& name)
{
    QWidget* hrd = ui::WindowRegistry::instance().sharedIfLoaded(kinds::Hrd);
    return hrd ? hrd->findChild<QLineEdit*>(name) : nullptr;
}

void setAutoCheck(bool on)
{
    if (env.window->engine()->autoCheck != on) env.window->cmAutoCheck->trigger();
}

// A write to the file, so that each burst meets a worked window that counts
// afresh instead of keeping what the previous one counted.
void touchFile(benchmark::State& state)
{
    state.PauseTiming();
    MainDatabase->execute(QStringLiteral("UPDATE UserRTX SET FilenameDX=FilenameDX"));
    state.ResumeTiming();
}

void registerCases()
{
    benchmark::RegisterBenchmark("Burst/Window",
                                 [](benchmark::State& state) {
                                     setAutoCheck(true);
                                     QLineEdit* call = hrdBox(QStringLiteral("CallQso"));
                                     if (!call) {
                                         state.SkipWithError("no worked-by-band window");
                                         return;
                                     }
                                     // Each check writes its call into the worked window's call box: the
                                     // calls checked are counted there (a call spotted twice in a row is
                                     // one change of the box).
                                     long long changes = 0;
                                     const QMetaObject::Connection counting =
                                         QObject::connect(call, &QLineEdit::textChanged, [&changes] { ++changes; });
                                     for (auto _ : state) {
                                         touchFile(state);
                                         state.PauseTiming();
                                         call->clear();
                                         changes = 0;
                                         state.ResumeTiming();
                                         feed(env.burst);
                                     }
                                     QObject::disconnect(counting);
                                     env.checkedCounted = changes;
                                     if (call->text() != env.checked.last())
                                         state.SkipWithError("the last call was not checked");
                                     state.counters["checked"] = double(changes);
                                     state.counters["lines"] = env.spots;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BurstNoCheck/Window",
                                 [](benchmark::State& state) {
                                     setAutoCheck(false);
                                     for (auto _ : state) feed(env.burst);
                                     state.counters["lines"] = env.spots;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Checks/Window",
                                 [](benchmark::State& state) {
                                     for (auto _ : state) {
                                         touchFile(state);
                                         for (const QString& call : env.checked) ClusterWindow::checkCallInHrd(call);
                                     }
                                     state.counters["calls"] = double(env.checked.size());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ui::ScriptedMessages messages;
    try {
        if (!env.folder.isValid()) throw std::runtime_error("no temporary folder");
        const QString path = bench::prepareLog(env.folder.path(), VESK_STARTER_DB);
        if (const char* s = std::getenv("VESK_BENCH_SPOTS"); s && *s) env.spots = std::max(1, std::atoi(s));
        // The menu file and the announcement of the program folder.
        const QDir from = QFileInfo(QStringLiteral(VESK_STARTER_DB)).dir();
        for (const char* name : {"tnc.mnu", "20m.wav"}) {
            const QString source = from.filePath(QString::fromLatin1(name));
            if (!QFile::copy(source, env.folder.filePath(QString::fromLatin1(name))))
                throw std::runtime_error("cannot copy " + source.toStdString() + " (build the target resources)");
        }
        data::openSharedTables(env.folder.path());
        ProgramFolder = env.folder.path();
        env.qsos = MainDatabase->openSnapshot(QStringLiteral("SELECT count(*) FROM Log"))->value(0).toLongLong();
        MainDatabase->execute(
            QStringLiteral("UPDATE UserRTX SET AnnunceDX=True, FilenameDX='20m.wav' WHERE Banda=' 20 m'"));
        // Every page of the log read once, so that no case pays for the first reads from disk.
        MainDatabase->openForwardOnly(QStringLiteral("SELECT max(Call),max(Country),max(Prefisso) FROM Log"));
        makeBurst();
        // No node: the window stays up without a link and takes the burst from the engine.
        station(QStringLiteral("TelnetCluster"), QStringLiteral("127.0.0.1:"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_links: %s\n", e.what());
        return 1;
    }
    sound::setPlayer(&env.player);
    registerLinks(ui::Registry::instance());
    registerStats(ui::Registry::instance());
    auto& windows = ui::WindowRegistry::instance();
    env.window = qobject_cast<TNCtelnet*>(windows.showShared(kinds::TNCtelnet));
    if (!env.window || env.window->Banda.size() < 12) {
        std::fprintf(stderr, "bench_links: the telnet window has no band menu\n");
        return 1;
    }
    // The bands of the filter: every one but 2 m and 70 cm.
    env.window->Banda[0]->trigger();
    const QStringList bands = env.window->engine()->bands();
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i] != QStringLiteral("  2 m") && bands[i] != QStringLiteral(" 70cm"))
            env.window->Banda[i + 1]->trigger();
    // The worked-by-band window is up, as while working the cluster.
    windows.showShared(kinds::Hrd);
    QCoreApplication::processEvents();

    registerCases();
    bench::Reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf(
        "\n%d spot lines (%lld bytes; %d held back by the band filter, %lld let through, %lld checked "
        "in the last burst) on %lld QSOs, CPU time per burst; wall clock in brackets\n",
        env.spots, static_cast<long long>(env.burst.size()), env.filtered, static_cast<long long>(env.checked.size()),
        env.checkedCounted, env.qsos);
    bench::printComparisons(reporter, {{"Burst", "Window", "BareSqlite", 0, 2.0},
                                       {"BurstNoCheck", "Window", "BareSqlite", 0, 0},
                                       {"Checks", "Window", "BareSqlite", 0, 0}});
    for (const char* name : {"Burst/Window", "BurstNoCheck/Window", "Checks/Window"})
        if (auto t = reporter.seconds.find(name); t != reporter.seconds.end())
            std::printf("  %-20s wall %10s\n", name, bench::human(t->second).c_str());
    std::printf("  announcements played %lld, pane %d characters\n", static_cast<long long>(env.player.played.size()),
                env.window->pane()->length());
    if (!messages.shown.isEmpty())
        std::printf("messages shown: %s\n", messages.texts().join(QStringLiteral(" / ")).toUtf8().constData());

    windows.reset();
    sound::setPlayer(nullptr);
    resetSharedState();
    return 0;
}
