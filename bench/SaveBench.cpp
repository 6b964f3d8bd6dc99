// What storing the running game costs: encoding and decoding a full session; the store's
// WriteSession as the frame pays for it (encoding and queueing for the writer thread) beside the
// same call writing synchronously (atomic replace, file and folder synced); and just writing and
// renaming the same bytes, so the codec's share shows. The frame's figure is timed call by call:
// the worst call and the 99th percentile are reported beside the mean.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/SaveCodec.h"
#include "persistence/SessionManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace {

// Sixteen board records, every space holding a die, and a full deck of six.
SessionData FullSession() {
    SessionData s;
    s.Score = 187;
    s.Rerolls = 2;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            s.State.push_back({std::to_string(x) + "-" + std::to_string(y), true,
                               static_cast<Enums::DiceColor>(1 + (x + y) % 6), (x * y) % 9 + 1});
        }
    }
    for (int i = 0; i < 6; ++i) {
        s.Unplaced.push_back({i, static_cast<Enums::DiceColor>(1 + i), i + 1});
    }
    return s;
}

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "ozrith-save-bench";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

void Encode(benchmark::State& state) {
    const SessionData session = FullSession();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeSessionData(session));
    }
}

void Decode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeSessionData(FullSession());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeSessionData(bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// One stored move's WriteSession, in the given writing mode, each call timed on its own.
// With `settle`, each call waits (untimed) for the writer to finish the previous one, as between
// placements seconds apart; without, calls come back to back and the writer never rests.
void StoreMoves(benchmark::State& state, platform::SaveWriter::Mode mode, bool settle = false) {
    platform::Log::SetQuiet(true);
    platform::SaveWriter::SetMode(mode);
    platform::Storage::SetDataPath(Folder());
    platform::GameObject* o = platform::Scene::CreateGameObject("SessionManager");
    auto* store = o->AddComponent<SessionManager>();
    SessionData session = FullSession();
    // Wall time is what the frame waits; the thread's own CPU time shows how much of a slow call
    // was the machine giving the core to something else.
    std::vector<double> wall;
    std::vector<double> cpu;
    wall.reserve(1 << 16);
    cpu.reserve(1 << 16);
    for (auto _ : state) {
        const double cpuStart = ThreadCpuMicros();
        const auto start = std::chrono::steady_clock::now();
        store->WriteSession(session.Score, session.Rerolls, session.State, session.Unplaced);
        const auto end = std::chrono::steady_clock::now();
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++session.Score;  // every move stores a new game
        if (settle) {
            state.PauseTiming();
            platform::SaveWriter::Flush();
            state.ResumeTiming();
        }
    }
    // Whatever is still queued lands outside the frame's figure.
    platform::SaveWriter::Flush();
    platform::Scene::Clear();
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    if (!wall.empty()) {
        state.counters["p50_us"] = wall[wall.size() / 2];
        state.counters["p99_us"] = wall[wall.size() * 99 / 100];
        state.counters["p999_us"] = wall[wall.size() * 999 / 1000];
        state.counters["max_us"] = wall.back();
        state.counters["cpu_max_us"] = cpu.back();
    }
    platform::SaveWriter::SetMode(platform::SaveWriter::Mode::BACKGROUND);
}

// What the frame pays: encoding, and handing the bytes to the writer thread.
void StoredMoveOnTheFrame(benchmark::State& state) {
    StoreMoves(state, platform::SaveWriter::Mode::BACKGROUND, state.range(0) != 0);
}

// The same call writing before it returns, as it would without the thread.
void StoredMoveWrittenSynchronously(benchmark::State& state) {
    StoreMoves(state, platform::SaveWriter::Mode::INLINE);
}

// The same bytes through a plain write, sync and rename: the floor the store cannot beat.
void WriteAndRenameOnly(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeSessionData(FullSession());
    const std::string path = Folder() + "/plain.dat", temp = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        std::rename(temp.c_str(), path.c_str());
    }
}

}  // namespace

BENCHMARK(Encode);
BENCHMARK(Decode);
BENCHMARK(StoredMoveOnTheFrame)
    ->ArgName("writerIdle")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(StoredMoveWrittenSynchronously)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(WriteAndRenameOnly)->Unit(benchmark::kMicrosecond);
