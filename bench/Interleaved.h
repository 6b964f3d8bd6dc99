// Every benchmark of a program taking turns with the others in random order, several times, so a
// busy machine slows each side alike.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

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
