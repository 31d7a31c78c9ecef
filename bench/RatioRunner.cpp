/*
 * Runs the registered benchmarks through a console reporter that also remembers one figure per
 * benchmark name. The ratios are worked out after all runs are over, so a baseline may be
 * registered before or after the rest of its family. A separate helper takes the benches' own
 * duration option out of argv.
 */
#include "RatioRunner.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kMedianCounter = "median_us";
// Benchmarks that measure a cost other than a round trip's time report it
// as this counter instead.
constexpr const char* kCostCounter = "cost_us";

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows and failed runs would otherwise replace the measured figure kept
            // under the same name.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto median = run.counters.find(kMedianCounter);
            if (median == run.counters.end())
                median = run.counters.find(kCostCounter);
            // The name as registered, without the "/iterations:N" or
            // "/threads:N" the library appends.
            times[run.run_name.function_name] =
                median != run.counters.end() ? median->second.value : run.GetAdjustedRealTime();
        }
    }

    void PrintRatios() const
    {
        std::printf("\nratios against the baseline of the same run:\n");
        for (const auto& [name, time] : times) {
            // The family ends at the first slash: "F/Convert" at 30 against "F/Baseline" at 20
            // prints 1.50x. Both figures must be in the same unit, since none is converted here.
            std::string family = name.substr(0, name.find('/'));
            auto baseline = times.find(family + "/Baseline");
            if (baseline == times.end() || baseline->first == name || baseline->second <= 0)
                continue;
            std::printf("  %-40s %6.2fx\n", name.c_str(), time / baseline->second);
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int TcRunRatioBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

double TcTakeSecondsArgument(int& argc, char** argv, double fallback)
{
    double seconds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Text that atof cannot read gives 0 and so ends in the fallback too.
    return seconds > 0 ? seconds : fallback;
}
