// Contest logging on a contest of 5,000 QSOs in a database that also holds
// the big log: what the operator waits for while logging.
//
//   VESK_BENCH_DB=/tmp/log.mdb ./build-rel/bench/bench_contest
//
// The log is VESK_BENCH_DB copied, or one of VESK_BENCH_N QSOs (default
// 1,000,000) generated; the contest's QSOs are added to it.
//
// Cases:
//   DuplicateCheck  leaving the call box: the duplicate query of the entry
//   SerialProposal  the highest serial and its QSO (a new entry window)
//   InsertAndRefresh  a QSO stored through the list's record set, the list's
//                   rows read again and the new row made current
//   OpenList        a QSO list window created over the contest
// Limits: 5 ms for the first three, 100 ms for the list.

#include "BenchLog.h"
#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/ContestKinds.h"
#include "contest/ContestQso.h"
#include "contest/ContestQsoModel.h"
#include "contest/ContestQsoRecord.h"
#include "contest/Registration.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"
#include "platform/ui/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <stdexcept>

using namespace vesk;

namespace {

constexpr int kContestQsos = 5000;
const QString kDate = QStringLiteral("04/05/2024");
const QString kBand = QStringLiteral("  2 m");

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

// The contest, with a few other contests around it.
void addContest()
{
    db::Transaction t(*MainDatabase);
    auto st = MainDatabase->prepare(QStringLiteral(
        "INSERT INTO \"Contest Qso\" (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,ProgrRicevuto,"
        "Locator,Modo,Note,Qrb,Punti,Qsl,InLog) VALUES "
        "(?1,?2,?3,'10:00',?4,4,59,59,?3,'JN45LL','USB','',484,484,0,0)"));
    const QStringList bands = {QStringLiteral("  2 m"), QStringLiteral(" 70cm"), QStringLiteral(" 23cm")};
    for (int day = 3; day <= 5; ++day)
        for (const QString& band : bands)
            for (int i = 1; i <= kContestQsos; ++i) {
                st.bind(1, QStringLiteral("2024-05-0%1 00:00:00").arg(day));
                st.bind(2, band);
                st.bind(3, i);
                st.bind(4, QStringLiteral("I%1AB%2").arg(i % 10).arg(i, 4, 10, QLatin1Char('0')));
                st.exec();
                st.reset();
            }
    t.commit();
}

void registerCases()
{
    add("DuplicateCheck", benchmark::kMicrosecond, [](benchmark::State& state) {
        int i = 0;
        for (auto _ : state) {
            const QString call = QStringLiteral("I%1AB%2").arg(i % 10).arg(i % kContestQsos, 4, 10, QLatin1Char('0'));
            benchmark::DoNotOptimize(
                contest::duplicateSerial(*MainDatabase, kDate, kBand, call, qint64(kContestQsos + 1)));
            ++i;
        }
    });
    add("SerialProposal", benchmark::kMicrosecond, [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(contest::lastQso(*MainDatabase, kDate, kBand));
    });
    add("InsertAndRefresh", benchmark::kMicrosecond, [](benchmark::State& state) {
        ContestDate = kDate;
        ContestBanda = QStringLiteral(" 23cm");
        ContestLocator = QStringLiteral("JN61FW");
        auto* list = qobject_cast<ContestQso*>(ui::WindowRegistry::instance().createNew(kinds::ContestQso));
        contest::QsoEntry e;
        e.giorno = QStringLiteral("4");
        e.qtr = QStringLiteral("10:00");
        e.qrkD = e.qrkR = QStringLiteral("59");
        e.progrR = QStringLiteral("1");
        e.locator = QStringLiteral("JN45LL");
        int serial = kContestQsos;
        for (auto _ : state) {
            e.progrD = QString::number(++serial);
            e.call = QStringLiteral("IZ%1").arg(serial);
            db::Recordset& rs = *list->Data1->recordset();
            const contest::QsoOutcome out =
                contest::qsoOutcome(*MainDatabase, ContestDate, ContestBanda, ContestLocator, e);
            db::Transaction t(*MainDatabase);
            rs.addNew();
            contest::storeQso(rs, ContestDate, ContestBanda, e, out);
            rs.update();
            t.commit();
            list->qsoStored(-1);
        }
        delete list;
    });
    add("OpenList", benchmark::kMillisecond, [](benchmark::State& state) {
        ContestDate = kDate;
        ContestBanda = kBand;
        for (auto _ : state) {
            auto* list = qobject_cast<ContestQso*>(ui::WindowRegistry::instance().createNew(kinds::ContestQso));
            list->show();
            QApplication::processEvents();
            state.PauseTiming();
            delete list;
            state.ResumeTiming();
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QTemporaryDir folder;
    try {
        if (!folder.isValid()) throw std::runtime_error("no temporary folder");
        bench::prepareLog(folder.path(), VESK_STARTER_DB);
        data::openSharedTables(folder.path());
        addContest();
        registerContestWindows();
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_contest: %s\n", ex.what());
        return 1;
    }
    registerCases();
    // CPU time: on a shared machine it measures the work, not the waiting.
    bench::Reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const struct {
        const char* name;
        double limit;
    } limits[] = {{"DuplicateCheck", 0.005}, {"SerialProposal", 0.005}, {"InsertAndRefresh", 0.005}, {"OpenList", 0.1}};
    std::printf("\nContest of %d QSOs beside the log (CPU; wall clock with the disk's syncs):\n", kContestQsos);
    for (const auto& l : limits) {
        const auto t = reporter.time(l.name);
        const auto wall = reporter.seconds.find(l.name);
        std::printf("  %-18s %12s  (%s)  limit %s  %s\n", l.name, t ? bench::human(*t).c_str() : "-",
                    wall != reporter.seconds.end() ? bench::human(wall->second).c_str() : "-",
                    bench::human(l.limit).c_str(), t && *t <= l.limit ? "ok" : "OVER");
    }
    ui::WindowRegistry::instance().reset();
    resetSharedState();
    return 0;
}
