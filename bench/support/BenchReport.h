#pragma once

// What the benchmark programs share: the reporter that keeps each case's
// time, the summary lines (layer against bare SQLite), and the first call of
// a case timed in a fresh process.

#include <benchmark/benchmark.h>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::bench {

// Console output as usual, keeping each case's mean time per iteration in
// seconds (wall clock and CPU), its items per second and its error.
class Reporter : public benchmark::ConsoleReporter {
public:
    // time() gives the CPU time of the case's thread, not the wall clock: on a
    // shared machine the comparisons then measure the work, not the waiting.
    explicit Reporter(bool cpu = false) : useCpu(cpu) {}
    const bool useCpu;
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
    std::map<std::string, double> rate;
    std::map<std::string, std::string> errors;

    void ReportRuns(const std::vector<Run>& runs) override;
    std::optional<double> time(const std::string& name) const;
};

// Programs that open windows run without a display: the offscreen platform
// unless QT_QPA_PLATFORM already names one. Call before the application.
void useOffscreenUnlessSet();

// "12.34 us", "5.60 ms", "3.210 s".
std::string human(double seconds);

// One summary line: the layer's time, the bare one and their ratio, the
// time with statements prepared once when there is such a case, the limits,
// and the first call in a fresh process when it was timed.
struct Comparison {
    std::string name;                 // runs name/Layer, name/BareSqlite, name/BareSqlitePrepared
    std::string layer = "Layer";      // variant timed against the others
    std::string bare = "BareSqlite";  // variant the ratio is taken against
    double maxRatio = 0;              // 0 = none
    double maxSeconds = 0;            // 0 = none
};
// A case's first call: CPU time of its thread and wall clock.
struct FirstCall {
    double cpu = 0;
    double wall = 0;
};
using FirstCalls = std::map<std::string, FirstCall>;

// Beside the CPU time each line gives the wall clock, which is what the
// operator waits for.
void printComparisons(const Reporter& r, const std::vector<Comparison>& lines,
                      const std::map<std::string, std::string>& faults = {}, const FirstCalls& firstCalls = {});

// First calls. The program runs itself again per case with
// --benchmark_filter=^case$ --benchmark_min_time=0 (one iteration; a case
// with a fixed count of iterations must fix 1 in the child) and the
// option kFirstCallFlag; the child sets up without touching the log through
// the connection under test, and its time is the case's first call. The
// median of `runs` children is kept per case (CPU and wall clock each).
inline constexpr const char* kFirstCallFlag = "--first-call";
// True (and the flag taken out of argv) in such a child.
bool isFirstCallChild(int& argc, char** argv);
// In the parent: folder is the program folder the children work in (its log
// made ready by the parent); empty when the child needs none.
FirstCalls timeFirstCalls(const std::vector<std::string>& cases, const QString& folder = {}, int runs = 3);
// In the child: the folder its parent gave.
QString firstCallFolder();
// In the child, after RunSpecifiedBenchmarks: prints what the parent reads.
void reportFirstCall(const Reporter& r);

// With VESK_BENCH_COLD set, first calls run with the files' pages out of the
// operating system's cache: the child calls this after its set-up, just
// before the case. Dropping the cache needs root; coldFirstCalls() says
// whether it can be done (and so whether the figures are cold).
bool coldFirstCalls();
void dropPageCacheIfAsked();

}  // namespace vesk::bench
