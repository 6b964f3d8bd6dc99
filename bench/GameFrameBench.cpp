// The game scene's own frame cost, drawing list included but no rasterizing: a steady frame of
// play, and the heaviest frame (seven dice bursting into 252 shards and 280 dust puffs while the
// popup's 100 puffs fly). Counts the heap allocations of each frame; the target is none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/Probe.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "platform/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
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

// A game in play: through the title, until the first PLAY.
struct Game {
    std::unique_ptr<Engine> engine;
    Game() {
        Log::SetQuiet(true);
        const auto folder = std::filesystem::temp_directory_path() / "ozrith-frame-bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Assets::SetRoot(OZRITH_BENCH_ASSETS);
        Storage::SetDataPath(folder.string());
        Services::Install(MakeDesktopServices({.dataFolder = folder.string()}));
        Random::Seed(7);
        engine = std::make_unique<Engine>(EngineConfig{});
        Scenes::RegisterAll();
        engine->Start(1);
        for (int i = 0; i < 2000 && app::Probe::CurrentState() != std::string("PLAY"); ++i) {
            engine->Frame(1.0f / 60.0f);
        }
    }
    ~Game() { Services::Reset(); }
};

// Starts the particles of a crossing clear of seven dice and of the popup's burst.
void Burst() {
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

void SteadyPlayFrame(benchmark::State& state) {
    Game game;
    for (int i = 0; i < 120; ++i) {
        game.engine->Frame(1.0f / 60.0f);  // every cache filled
    }
    const long long before = g_allocations;
    long long frames = 0;
    for (auto _ : state) {
        game.engine->Frame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations - before) / static_cast<double>(frames);
}

void HeaviestFrame(benchmark::State& state) {
    Game game;
    Burst();  // the pools grow once, as in the scene's first clear
    for (int i = 0; i < 120; ++i) {
        game.engine->Frame(1.0f / 60.0f);
    }
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Burst();
        state.ResumeTiming();
        const long long before = g_allocations;
        game.engine->Frame(1.0f / 60.0f);
        allocations += g_allocations - before;
        ++frames;
        state.PauseTiming();
        for (int i = 0; i < 90; ++i) {
            game.engine->Frame(1.0f / 60.0f);  // let the burst fade before the next one
        }
        state.ResumeTiming();
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

}  // namespace

BENCHMARK(SteadyPlayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(HeaviestFrame)->Unit(benchmark::kMicrosecond)->Iterations(60);

BENCHMARK_MAIN();
