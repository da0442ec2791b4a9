// The contest's database work on a 5,000-QSO contest: the tally with the EDI
// file, and the transfer of every QSO into a big log in one transaction.
//
//   VESK_BENCH_DB=/tmp/log.mdb ./build-rel/bench/bench_contestscoring
//
// The log (VESK_BENCH_DB, or VESK_BENCH_N generated QSOs, default 1000000) is
// copied into a temporary program folder; the contest is added to it.
//
// Cases:
//   ScoreAndExport  ScoreContest and the EDI file of the contest (limit 300 ms)
//   Transfer        the 5,000 marked QSOs copied into Log (limit 2 s); the
//                   copies are removed and the marks set again between runs

#include "BenchReport.h"
#include "GenLog.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/Edi.h"
#include "contest/Scoring.h"
#include "contest/Transfer.h"
#include "data/SharedTables.h"
#include "platform/db/Database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

using namespace vesk;

namespace {

constexpr int kContestQsos = 5000;
const QDate kDate(2008, 5, 4);
const QString kBand = QStringLiteral("  2 m");

QTemporaryDir* folder = nullptr;

void addContest()
{
    db::Transaction t(*MainDatabase);
    MainDatabase->execute(
        QStringLiteral("INSERT INTO Contest (DataContest,Banda,Nome,Frequenza,Potenza) VALUES "
                       "('2008-05-04 00:00:00','  2 m','Bench',144.3,50)"));
    db::Statement s = MainDatabase->prepare(QStringLiteral(
        "INSERT INTO \"Contest Qso\" (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,ProgrRicevuto,"
        "Locator,Modo,Note,Qrb,Punti,InLog) VALUES ('2008-05-04 00:00:00','  2 "
        "m',?1,?2,?3,?4,59,59,?5,?6,'SSB',?7,?8,?9,-1)"));
    const char* prefixes[] = {"IK", "IZ", "S5", "9A", "OE", "DL", "F", "HB9"};
    for (int i = 1; i <= kContestQsos; ++i) {
        const QString call = QString::fromLatin1(prefixes[i % 8]) + QString::number(i % 10) + QStringLiteral("A") +
                             QString(QChar(u'A' + i % 26)) + QString(QChar(u'A' + (i / 26) % 26));
        const QString locator = QStringLiteral("JN%1%2AA").arg(40 + i % 50).arg(i % 10);
        s.reset();
        s.bind(1, i).bind(2,
                          QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')));
        s.bind(3, call).bind(4, 4 + i / 1440).bind(5, i);
        s.bind(6, locator).bind(7, i % 7 == 0 ? QStringLiteral("[Exc=P%1]").arg(i % 90) : QString());
        s.bind(8, 100 + i % 700).bind(9, 100 + i % 700);
        s.exec();
    }
    t.commit();
}

contest::HeaderValues header()
{
    contest::HeaderValues h;
    h.date = kDate;
    h.band = kBand;
    h.name = QStringLiteral("Bench");
    h.call = QStringLiteral("I0ABC/P");
    h.locator = QStringLiteral("JN61FW");
    h.moltSquare = h.moltCountry = true;
    return h;
}

void ScoreAndExport(benchmark::State& state)
{
    for (auto _ : state) {
        const auto out = contest::writeEdi(*MainDatabase, header(), folder->path(), QString());
        if (out.status != contest::EdiOutcome::Written) state.SkipWithError("no file");
    }
}
BENCHMARK(ScoreAndExport)->Unit(benchmark::kMillisecond);

void Transfer(benchmark::State& state)
{
    const QString dateText = contest::contestDateText(kDate);
    for (auto _ : state) {
        const auto out = contest::transferMarked(*MainDatabase, dateText, kBand, QStringLiteral("Bench"));
        if (out.copied != kContestQsos) state.SkipWithError("not every QSO copied");
        state.PauseTiming();
        MainDatabase->execute(QStringLiteral("DELETE FROM Log WHERE Note='Bench'"));
        MainDatabase->execute(QStringLiteral("UPDATE [Contest Qso] SET InLog=-1"));
        state.ResumeTiming();
    }
}
BENCHMARK(Transfer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool generated = false;
    const std::string log = genlog::benchLog(VESK_STARTER_DB, "contest", generated);
    QTemporaryDir dir;
    folder = &dir;
    QFile::copy(QString::fromStdString(log), dir.filePath(QStringLiteral("VESK.MDB")));
    if (generated) std::remove(log.c_str());
    data::openSharedTables(dir.path());
    addContest();
    vesk::bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("limits: ScoreAndExport < 300 ms, Transfer < 2 s\n");
    data::closeSharedTables();
    return 0;
}
