#pragma once
// The console report plus each benchmark's time per run in milliseconds (the
// median when it was repeated), so that a program can print the ratio of its
// own code to the bare baseline it ran in the same process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Google Benchmark's start, with the repetitions of every benchmark run in
// turns (random interleaving): a change of the machine's load then falls on
// a figure and its baseline alike. A flag on the command line still wins.
// False, after saying which, when an argument is not one of its flags.
inline bool initializeInTurns(int argc, char** argv)
{
    static std::vector<char*> args;
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, interleaved);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the benchmark's name with its arguments, e.g. "BareLibpq/server:1".
    std::map<std::string, double> ms;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration)
                continue;
            std::string key = r.run_name.function_name;
            if (!r.run_name.args.empty())
                key += "/" + r.run_name.args;
            const double t = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                             benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (median)
                medians_[key] = t;
            if (medians_.count(key) == 0 || median)
                ms[key] = t;
        }
    }

    // "label: ours / bare = R" when both ran.
    void printRatio(const char* label, const std::string& ours, const std::string& bare) const
    {
        const auto o = ms.find(ours);
        const auto b = ms.find(bare);
        if (o != ms.end() && b != ms.end() && b->second > 0)
            std::printf("%s: %.3f ms / %.3f ms = %.2f\n", label, o->second, b->second, o->second / b->second);
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace bench
