// Every benchmark of a program taking turns with the others in random order, several times, so a
// busy machine slows each side alike.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The console table, plus each benchmark's wall time (and its "cpu ms" counter, where it counts
// one) kept by name: the median when the run repeats, else the one run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes in saved output

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!r.error_occurred &&
                (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")) {
                _ms[r.run_name.function_name] = r.GetAdjustedRealTime();
                if (const auto cpu = r.counters.find("cpu ms"); cpu != r.counters.end()) {
                    _cpu[r.run_name.function_name] = cpu->second;
                }
            }
        }
    }

    // Wall time of `over` divided by that of `under`, with both times; false when either is
    // missing.
    bool Ratio(const std::string& over, const std::string& under, double& overMs,
               double& underMs) const {
        const auto a = _ms.find(over), b = _ms.find(under);
        if (a == _ms.end() || b == _ms.end() || b->second <= 0.0) {
            return false;
        }
        overMs = a->second;
        underMs = b->second;
        return true;
    }

protected:
    std::map<std::string, double> _ms;
    std::map<std::string, double> _cpu;
};

// Runs every registered benchmark `repetitions` times, interleaved, into `reporter`. Flags given
// on the command line come after the defaults and win. False on an unknown flag.
inline bool RunInterleaved(int argc, char** argv, int repetitions,
                           benchmark::BenchmarkReporter& reporter) {
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::vector<char*> args{argv[0], repeat.data(),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return false;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

}  // namespace bench
