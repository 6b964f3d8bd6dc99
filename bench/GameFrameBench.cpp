// The game scene's frame: a steady frame of play, and the heaviest frame (seven dice bursting into
// 252 shards and 280 dust puffs while the popup's 100 puffs fly). Each is measured three ways in
// one run, taking turns: the game alone (no device: logic and the draw list), the game drawn on the
// offscreen OpenGL device, and raw SDL drawing the very same quads with the same textures. Counts
// the heap allocations of each frame; the target is none.
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "bench/BenchSupport.h"

#include "app/Probe.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "presentation/DiceShardPooler.h"
#include "presentation/DustPooler.h"
#include "scenes/Scenes.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// The global allocation functions are replaced to count; they pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace platform;

constexpr int kWidth = 1080;
constexpr int kHeight = 2340;
constexpr float kFrame = 1.0f / 60.0f;

// A game in play: through the title, until the first PLAY. With a device, frames are presented
// only once `Draw` is set.
struct Game {
    std::unique_ptr<SdlRenderDevice> device;
    std::unique_ptr<bench::TappedDevice> tap;
    std::unique_ptr<Engine> engine;
    std::string error;

    explicit Game(bool drawn) {
        bench::PrepareGame("ozrith-frame-bench");
        EngineConfig config;
        if (drawn) {
            device = bench::OffscreenDevice(kWidth, kHeight, error);
            if (device == nullptr) {
                return;
            }
            tap = std::make_unique<bench::TappedDevice>(*device);
            tap->presenting = false;
            config = {.render = tap.get(), .presentEveryFrame = true};
        }
        engine = std::make_unique<Engine>(config);
        Scenes::RegisterAll();
        engine->Start(1);
        for (int i = 0; i < 2000 && app::Probe::CurrentState() != std::string("PLAY"); ++i) {
            engine->Frame(kFrame);
        }
    }
    ~Game() {
        engine.reset();
        Services::Reset();
    }
    void Draw(bool on) {
        if (tap != nullptr) {
            tap->presenting = on;
        }
    }
    void Frame() {
        engine->Frame(kFrame);
        if (device != nullptr && tap->presenting) {
            bench::FinishFrame(device->NativeRenderer());
        }
    }
};

// Starts the particles of a crossing clear of seven dice and of the popup's burst, the same every
// time (their sizes and paths are random), so every burst asks for the textures of the first.
void Burst() {
    Random::Seed(11);
    for (int die = 0; die < 7; ++die) {
        const Vec3 at{-1.5f + static_cast<float>(die % 4), -0.5f + static_cast<float>(die / 4), 0};
        for (int i = 0; i < 36; ++i) {
            DiceShardPooler::Instance->GetDiceShard()->Init(
                at,
                {0.125f * static_cast<float>(i % 6) - 0.3125f,
                 0.125f * static_cast<float>(i / 6) - 0.3125f, 0.0f},
                Color{0.87f, 0.28f, 0.28f, 1.0f});
        }
        for (int i = 0; i < 40; ++i) {
            DustPooler::Instance->GetDustParticle()->Init(at, 5.0f);
        }
    }
    for (int i = 0; i < 100; ++i) {
        DustPooler::Instance->GetDustParticle()->Init({0, 0, 0}, 5.0f);
    }
}

// The game's own steady frame; drawn on the device when `drawn`.
void Steady(benchmark::State& state, bool drawn) {
    Game game(drawn);
    if (game.engine == nullptr) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.Draw(true);
    for (int i = 0; i < 120; ++i) {
        game.Frame();  // every cache filled
    }
    const long long before = g_allocations;
    long long frames = 0;
    const double cpu = bench::ProcessCpuSeconds();
    for (auto _ : state) {
        game.Frame();
        ++frames;
    }
    state.counters["cpu ms"] =
        (bench::ProcessCpuSeconds() - cpu) * 1000.0 / static_cast<double>(frames);
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations - before) / static_cast<double>(frames);
}

// The game's heaviest frame: the burst starts, one frame runs (timed), then it fades untimed.
void Heaviest(benchmark::State& state, bool drawn) {
    Game game(drawn);
    if (game.engine == nullptr) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    Burst();  // the pools grow once, as in the scene's first clear
    game.Draw(true);
    for (int i = 0; i < 120; ++i) {
        game.Frame();  // and every texture of a burst is in
    }
    long long allocations = 0, frames = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Burst();
        state.ResumeTiming();
        const long long before = g_allocations;
        const double cpuBefore = bench::ProcessCpuSeconds();
        game.Frame();
        cpu += bench::ProcessCpuSeconds() - cpuBefore;
        allocations += g_allocations - before;

        ++frames;
        state.PauseTiming();
        game.Draw(false);
        for (int i = 0; i < 90; ++i) {
            game.Frame();  // let the burst fade before the next one
        }
        game.Draw(true);
        state.ResumeTiming();
    }
    state.counters["cpu ms"] = cpu * 1000.0 / static_cast<double>(frames);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

// Raw SDL: the frame the game builds at that moment, captured once, drawn straight with SDL.
void Raw(benchmark::State& state, bool heaviest) {
    Game game(true);
    if (game.engine == nullptr) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    if (heaviest) {
        Burst();
        for (int i = 0; i < 120; ++i) {
            game.Frame();
        }
        Burst();
    } else {
        for (int i = 0; i < 120; ++i) {
            game.Frame();
        }
    }
    game.Frame();
    const DrawList list = game.engine->LastFrame();
    bench::RawDrawing raw(game.device->NativeRenderer());
    raw.Prepare(list);
    raw.Draw(list);  // the driver's first-frame work, as on the game's side
    bench::FinishFrame(game.device->NativeRenderer());
    long long frames = 0;
    const double cpu = bench::ProcessCpuSeconds();
    for (auto _ : state) {
        raw.Draw(list);
        bench::FinishFrame(game.device->NativeRenderer());
        ++frames;
    }
    state.counters["cpu ms"] =
        (bench::ProcessCpuSeconds() - cpu) * 1000.0 / static_cast<double>(frames);
    state.counters["quads"] = static_cast<double>(list.indices.size() / 6);
}

void SteadyPlayFrame(benchmark::State& state) {
    Steady(state, false);
}
void SteadyPlayFrameDrawn(benchmark::State& state) {
    Steady(state, true);
}
void SteadyPlayFrameRawSdl(benchmark::State& state) {
    Raw(state, false);
}
void HeaviestFrame(benchmark::State& state) {
    Heaviest(state, false);
}
void HeaviestFrameDrawn(benchmark::State& state) {
    Heaviest(state, true);
}
void HeaviestFrameRawSdl(benchmark::State& state) {
    Raw(state, true);
}

// Real time: most of a drawn frame is spent on the GL driver's own threads.
BENCHMARK(SteadyPlayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyPlayFrameDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(SteadyPlayFrameRawSdl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(HeaviestFrame)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(HeaviestFrameDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(HeaviestFrameRawSdl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

// Prints the table, then each drawn frame over raw SDL's (medians when the run repeats).
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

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

    // Wall time swings with what else the machine runs; the process's CPU time per frame (the
    // GL driver's threads included) much less so.
    void PrintRatios() const {
        for (const char* name : {"SteadyPlayFrame", "HeaviestFrame"}) {
            const std::string drawn = std::string(name) + "Drawn",
                              raw = std::string(name) + "RawSdl";
            if (_ms.count(drawn) != 0 && _ms.count(raw) != 0 && _cpu.count(drawn) != 0 &&
                _cpu.count(raw) != 0) {
                std::printf(
                    "%s: game drawn %.2f ms (%.2f ms CPU), raw SDL %.2f ms (%.2f ms CPU), "
                    "game/raw = %.3f wall, %.3f CPU\n",
                    name, _ms.at(drawn), _cpu.at(drawn), _ms.at(raw), _cpu.at(raw),
                    _ms.at(drawn) / _ms.at(raw), _cpu.at(drawn) / _cpu.at(raw));
            }
        }
    }

private:
    std::map<std::string, double> _ms;
    std::map<std::string, double> _cpu;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Freed driver buffers stay in the heap, so neither side pays for the heap's layout.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    Assets::SetRoot(OZRITH_BENCH_ASSETS);
    // Many short turns: on a machine others are busy on, load swings over seconds, and the
    // median of many turns taken in random order is what stays put.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=12"),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
