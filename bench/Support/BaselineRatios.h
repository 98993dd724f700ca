#pragma once
// Prints, after the usual table, each engine benchmark's time as a ratio of its baseline measured
// in the same run, beside the ratio the engine aims for (and, where one is set, the tighter ratio of
// the next step). With --benchmark_repetitions the medians are compared, otherwise the single runs;
// the repetitions of all the program's benchmarks then run in a random order, unless
// --benchmark_enable_random_interleaving=false is given.
//
//   int main(int argc, char** argv)
//   {
//       return RunBenchmarksWithRatios(argc, argv, {{"BM_Engine/64", "BM_Baseline/64", 1.5}});
//   }

#include "bench/Support/MachineContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct BaselineRatio
{
    std::string engine;      // benchmark name, without an aggregate suffix
    std::string baseline;    // benchmark name of the baseline
    double target;           // the ratio engine / baseline to stay within (0: none)
    double nextTarget = 0.0; // the tighter ratio the next step aims for (0: none)
};

class BaselineRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const double time = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    m_Medians[name] = time;
            }
            else
                m_Singles[name].push_back(time);
        }
    }

    // The median when there was one, else the mean of the single runs; negative when not run.
    double TimeOf(const std::string& name) const
    {
        auto median = m_Medians.find(name);
        if (median != m_Medians.end())
            return median->second;
        auto singles = m_Singles.find(name);
        if (singles == m_Singles.end() || singles->second.empty())
            return -1.0;
        double sum = 0.0;
        for (double time : singles->second)
            sum += time;
        return sum / double(singles->second.size());
    }

private:
    std::map<std::string, double> m_Medians;
    std::map<std::string, std::vector<double>> m_Singles;
};

// Whether the arguments ask for more than one repetition and leave their order to the program.
inline bool RepeatsInDefaultOrder(int argc, char** argv)
{
    bool repeated = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const std::string repetitions = "--benchmark_repetitions=";
        if (argument.rfind(repetitions, 0) == 0)
            repeated = std::atoi(argument.c_str() + repetitions.size()) > 1;
        else if (argument.rfind("--benchmark_enable_random_interleaving", 0) == 0)
            return false;
    }
    return repeated;
}

inline int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BaselineRatio>& ratios)
{
    // Repetitions run in a random order of all the program's benchmarks unless the arguments say
    // otherwise: a spell of load from elsewhere then falls on an engine benchmark and its baseline
    // alike, instead of on whichever ran through it, and the medians compare what each costs.
    static char s_Interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    const bool interleaved = RepeatsInDefaultOrder(argc, argv);
    if (interleaved)
        arguments.push_back(s_Interleave);
    arguments.push_back(nullptr);
    int count = int(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    BaselineRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-44s %-36s %8s %8s\n", "engine", "baseline", "ratio", "target");
    auto printNext = [](const BaselineRatio& ratio, double value) {
        if (ratio.nextTarget > 0.0)
            std::printf("  (next step %.2fx: %s)", ratio.nextTarget, value <= ratio.nextTarget ? "ok" : "over");
        std::printf("\n");
    };
    for (const BaselineRatio& ratio : ratios)
    {
        const double engine = reporter.TimeOf(ratio.engine);
        const double baseline = reporter.TimeOf(ratio.baseline);
        if (engine < 0.0 || baseline <= 0.0)
            continue;
        const double value = engine / baseline;
        if (ratio.target > 0.0)
        {
            std::printf("%-44s %-36s %7.2fx %7.2fx %s", ratio.engine.c_str(), ratio.baseline.c_str(), value,
                        ratio.target, value <= ratio.target ? "ok" : "over");
            printNext(ratio, value);
        }
        else
            std::printf("%-44s %-36s %7.2fx %8s\n", ratio.engine.c_str(), ratio.baseline.c_str(), value, "-");
    }
    // Ratios from different machines, or one machine pinned differently, are not to be mixed.
    std::printf("(on %s, processors: %s; load average %s%s)\n", BenchmarkProcessorModel().c_str(),
                BenchmarkProcessorCount().c_str(), BenchmarkLoadAverage().c_str(),
                interleaved ? "; repetitions in random order" : "");
    benchmark::Shutdown();
    return 0;
}
