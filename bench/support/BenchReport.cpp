#include "BenchReport.h"

#include <QByteArray>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vesk::bench {

void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

void Reporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const auto& r : runs) {
        const std::string& name = r.run_name.function_name;
        if (r.error_occurred) {
            errors[name] = r.error_message;
            continue;
        }
        if (r.run_type != Run::RT_Iteration && r.aggregate_name != "mean") continue;
        seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        cpuSeconds[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        if (auto it = r.counters.find("items_per_second"); it != r.counters.end()) rate[name] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> Reporter::time(const std::string& name) const
{
    const auto& from = useCpu ? cpuSeconds : seconds;
    const auto it = from.find(name);
    if (it == from.end()) return std::nullopt;
    return it->second;
}

std::string human(double s)
{
    char buf[32];
    if (s >= 1) std::snprintf(buf, sizeof buf, "%.3f s", s);
    else if (s >= 1e-3) std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
    else std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
    return buf;
}

void printComparisons(const Reporter& r, const std::vector<Comparison>& lines,
                      const std::map<std::string, std::string>& faults, const FirstCalls& firstCalls)
{
    for (const Comparison& c : lines) {
        if (auto f = faults.find(c.name); f != faults.end()) {
            std::printf("  %-18s LAYER FAULT: %s\n", c.name.c_str(), f->second.c_str());
            continue;
        }
        const std::string layerName = c.name + "/" + c.layer;
        const auto layer = r.time(layerName);
        if (!layer) {
            if (auto e = r.errors.find(layerName); e != r.errors.end())
                std::printf("  %-18s FAILED: %s\n", c.name.c_str(), e->second.c_str());
            continue;
        }
        // A line for a variant other than the usual one names it.
        const std::string label = c.layer == "Layer" || c.layer == "Window" ? c.name : layerName;
        std::printf("  %-18s layer %10s", label.c_str(), human(*layer).c_str());
        if (r.useCpu)
            if (const auto wall = r.seconds.find(layerName); wall != r.seconds.end())
                std::printf(" (wall %s)", human(wall->second).c_str());
        if (const auto bare = r.time(c.name + "/" + c.bare)) {
            const double ratio = *layer / *bare;
            std::printf("  bare %10s  ratio %5.2f", human(*bare).c_str(), ratio);
            if (c.maxRatio > 0) std::printf(" [<= %g: %s]", c.maxRatio, ratio <= c.maxRatio ? "ok" : "MISSED");
        }
        if (c.bare != "BareSqlitePrepared")
            if (const auto prepared = r.time(c.name + "/BareSqlitePrepared"))
                std::printf("  (prepared once %s, ratio %.2f)", human(*prepared).c_str(), *layer / *prepared);
        if (c.maxSeconds > 0)
            std::printf("  [< %s: %s]", human(c.maxSeconds).c_str(), *layer < c.maxSeconds ? "ok" : "MISSED");
        std::printf("\n");
        for (const std::string& variant : {c.layer, c.bare})
            if (auto f = firstCalls.find(c.name + "/" + variant); f != firstCalls.end())
                std::printf("  %-18s   first call in a fresh process%s, %-10s %10s CPU, %10s wall\n", "",
                            coldFirstCalls() ? " (cold cache)" : "", variant.c_str(), human(f->second.cpu).c_str(),
                            human(f->second.wall).c_str());
    }
}

bool isFirstCallChild(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kFirstCallFlag) == 0) {
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

namespace {

std::string shellQuoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string selfPath()
{
    std::array<char, 4096> buf{};
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) throw std::runtime_error("cannot find the program's path");
    return std::string(buf.data(), std::size_t(n));
}

}  // namespace

namespace {
const char* const kFolderVariable = "VESK_BENCH_FOLDER";
}  // namespace

QString firstCallFolder() { return qEnvironmentVariable(kFolderVariable); }

FirstCalls timeFirstCalls(const std::vector<std::string>& cases, const QString& folder, int runs)
{
    if (!folder.isEmpty()) qputenv(kFolderVariable, folder.toLocal8Bit());
    FirstCalls out;
    const std::string self = selfPath();
    for (const std::string& name : cases) {
        std::vector<double> cpu, wall;
        for (int i = 0; i < runs; ++i) {
            std::string cmd = shellQuoted(self) + " " + kFirstCallFlag +
                              " --benchmark_color=false --benchmark_min_time=0 --benchmark_filter=" +
                              shellQuoted("^" + name + "(/iterations:[0-9]+)?(/real_time)?$");
            cmd += " 2>/dev/null";
            FILE* p = popen(cmd.c_str(), "r");
            if (!p) continue;
            char line[512];
            while (std::fgets(line, sizeof line, p)) {
                double c = 0, w = 0;
                const char* at = std::strstr(line, "first-call ");
                if (at && std::sscanf(at, "first-call %lf %lf", &c, &w) == 2) {
                    cpu.push_back(c);
                    wall.push_back(w);
                }
            }
            pclose(p);
        }
        if (cpu.empty()) continue;
        std::sort(cpu.begin(), cpu.end());
        std::sort(wall.begin(), wall.end());
        out[name] = {cpu[cpu.size() / 2], wall[wall.size() / 2]};
    }
    return out;
}

bool coldFirstCalls()
{
    static const bool cold = [] {
        if (qEnvironmentVariableIsEmpty("VESK_BENCH_COLD")) return false;
        const bool can = access("/proc/sys/vm/drop_caches", W_OK) == 0;
        if (!can) std::fprintf(stderr, "VESK_BENCH_COLD: the page cache cannot be dropped here (root only)\n");
        return can;
    }();
    return cold;
}

void dropPageCacheIfAsked()
{
    if (!coldFirstCalls()) return;
    sync();
    if (FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w")) {
        std::fputs("3", f);
        std::fclose(f);
    }
}

void reportFirstCall(const Reporter& r)
{
    for (const auto& [name, cpu] : r.cpuSeconds) {
        const auto wall = r.seconds.find(name);
        std::printf("first-call %.9f %.9f %s\n", cpu, wall == r.seconds.end() ? cpu : wall->second, name.c_str());
    }
}

}  // namespace vesk::bench
