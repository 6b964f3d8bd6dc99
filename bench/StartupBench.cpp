// Start-up to the first presented frame of the title, on an offscreen OpenGL window at phone size,
// beside a bare SDL program that opens the same window and rasterizes, uploads and draws the same
// SVGs and text at the same sizes. Both start from an SDL with no video and end when the GPU has
// finished the first frame; the process's own launch (loading the executable) is on neither side.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/Interleaved.h"
#include "game/Enums.h"
#include "platform/Engine.h"
#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/render/Assets.h"
#include "platform/scene/Scene.h"
#include "scenes/Scenes.h"

namespace {

using namespace platform;

constexpr int kWidth = 1080;
constexpr int kHeight = 2340;

// The game's side, as the window build starts: video, the window and renderer, the sound device,
// the engine and the title scene, one frame presented.
struct GameStart {
    std::unique_ptr<SdlRenderDevice> device;
    std::unique_ptr<SdlMixerBackend> audio;
    std::unique_ptr<Engine> engine;

    bool Run(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !Assets::MissingFiles().empty()) {
            error = "no video or missing assets";
            return false;
        }
        device = bench::OffscreenDevice(kWidth, kHeight, error);
        if (device == nullptr) {
            return false;
        }
        audio = SdlMixerBackend::Open(Assets::PathOf("audio"), error);
        engine = std::make_unique<Engine>(
            EngineConfig{.render = device.get(), .audio = audio.get(), .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine->Start(static_cast<int>(Enums::Scene::TITLE));
        engine->Frame(1.0f / 60.0f);
        bench::FinishFrame(device->NativeRenderer());
        return true;
    }
    ~GameStart() {
        engine.reset();
        audio.reset();
        device.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The title's first frame as the game builds it, kept for the bare side.
DrawList g_firstFrame;

void GameStartup(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        bench::PrepareGame("ozrith-startup-bench");
        auto start = std::make_unique<GameStart>();
        std::string error;
        state.ResumeTiming();
        const bool ok = start->Run(error);
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        g_firstFrame = start->engine->LastFrame();
        start.reset();
        Services::Reset();
        state.ResumeTiming();
    }
    state.counters["textures"] = static_cast<double>(g_firstFrame.batches.size());
}

void BareSdlStartup(benchmark::State& state) {
    if (g_firstFrame.batches.empty()) {
        GameStart once;
        bench::PrepareGame("ozrith-startup-bench");
        std::string error;
        if (!once.Run(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        g_firstFrame = once.engine->LastFrame();
        once.engine.reset();
        Services::Reset();
    }
    for (auto _ : state) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        TTF_Init();
        SDL_Window* window = SDL_CreateWindow(
            "Ozrith", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        {
            bench::RawDrawing raw(renderer);
            raw.Prepare(g_firstFrame);
            raw.Draw(g_firstFrame);
            bench::FinishFrame(renderer);
            state.PauseTiming();
        }
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        TTF_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.ResumeTiming();
    }
}

BENCHMARK(GameStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BareSdlStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

class RatioReporter final : public bench::MedianReporter {
public:
    void PrintRatio() const {
        double game = 0.0, bare = 0.0;
        if (Ratio("GameStartup", "BareSdlStartup", game, bare)) {
            std::printf("first presented frame: game %.0f ms, bare SDL %.0f ms, game/bare = %.2f\n",
                        game, bare, game / bare);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench::StartSdl(SDL_INIT_EVENTS)) {
        return 1;
    }
    RatioReporter reporter;
    if (!bench::RunInterleaved(argc, argv, 5, reporter)) {
        return 1;
    }
    reporter.PrintRatio();
    SDL_Quit();
    return 0;
}
