// Idle on the title in a window: the CPU time the whole process spends per second of the real
// window loop, beside what the frames it drew cost when drawn back to back. A loop that never
// spins spends no more than its frames (ratio near 1); one that busy-waits spends more. Measured
// without vsync and with it (where the display has it), in turns, several rounds.
// Usage: xvfb-run -a -s "-screen 0 1200x2400x24" ozrith_idle_bench [ROUNDS] [SECONDS]
// Without a display it falls back to SDL's offscreen driver, whose presents need not draw at all
// (llvmpipe drops a frame nobody reads back), so its figures are only a lower bound.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/WindowLoop.h"
#include "bench/BenchSupport.h"
#include "game/Enums.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/render/Assets.h"
#include "platform/scene/Scene.h"
#include "scenes/Scenes.h"

namespace {

using namespace platform;

constexpr int kWidth = 1080;
constexpr int kHeight = 2340;

double CpuSeconds() {
    return bench::ProcessCpuSeconds();
}

Uint32 Quit(Uint32, void*) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return 0;
}

struct Round {
    double frameCpu = 0.0;  // CPU seconds of one title frame drawn back to back
    double cores = 0.0;     // CPU seconds per second in the window loop
    double fps = 0.0;
    bool vsync = false;
    double Ratio() const { return cores / (fps * frameCpu); }
};

bool Measure(bool vsync, double seconds, Round& out, std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, vsync ? "1" : "0");
    bench::PrepareGame("ozrith-idle-bench");
    WindowOptions window{.width = kWidth, .height = kHeight};
    auto device = SdlRenderDevice::CreateWindowed(window, error);
    if (device == nullptr) {
        return false;
    }
    RecordingAudioBackend silent;
    {
        Engine engine(
            EngineConfig{.render = device.get(), .audio = &silent, .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        for (int i = 0; i < 60; ++i) {
            engine.Frame(1.0f / 60.0f);  // every texture in, the intro's moves over
        }
        constexpr int kFrames = 120;
        const double before = CpuSeconds();
        for (int i = 0; i < kFrames; ++i) {
            engine.Frame(1.0f / 60.0f);
            // The GPU (llvmpipe here) may drop a frame nobody reads back; reading a pixel makes
            // it draw each one whole, as a window that shows them must.
            bench::FinishFrame(device->NativeRenderer());
        }
        out.frameCpu = (CpuSeconds() - before) / kFrames;

        SDL_TimerID timer = SDL_AddTimer(static_cast<Uint32>(seconds * 1000.0), Quit, nullptr);
        const double start = CpuSeconds();
        const app::LoopStats stats = app::RunWindowLoop(engine, *device);
        out.cores = (CpuSeconds() - start) / stats.seconds;
        out.fps = static_cast<double>(stats.frames) / stats.seconds;
        out.vsync = device->VSync();
        SDL_RemoveTimer(timer);
    }
    Services::Reset();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 4.0;
    if (std::getenv("DISPLAY") == nullptr) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    Assets::SetRoot(OZRITH_BENCH_ASSETS);
    std::printf("video driver %s, %d rounds of %.0f s%s\n", SDL_GetCurrentVideoDriver(), rounds,
                seconds,
                std::getenv("DISPLAY") == nullptr ? " (no display: presents may not draw)" : "");
    std::printf("%-8s %-6s %10s %8s %10s %8s\n", "asked", "vsync", "frame ms", "fps", "cores",
                "ratio");
    std::vector<double> ratios[2];
    for (int r = 0; r < rounds; ++r) {
        for (const bool vsync : {false, true}) {
            Round round;
            std::string error;
            if (!Measure(vsync, seconds, round, error)) {
                std::fprintf(stderr, "no window: %s\n", error.c_str());
                return 1;
            }
            std::printf("%-8s %-6s %10.2f %8.1f %10.2f %8.2f\n", vsync ? "vsync" : "none",
                        round.vsync ? "yes" : "no", round.frameCpu * 1000.0, round.fps, round.cores,
                        round.Ratio());
            ratios[vsync ? 1 : 0].push_back(round.Ratio());
        }
    }
    for (const bool vsync : {false, true}) {
        const auto& v = ratios[vsync ? 1 : 0];
        std::printf("%s: CPU per second over the frames' cost %.2f .. %.2f\n",
                    vsync ? "asked for vsync" : "no vsync", *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    }
    SDL_Quit();
    return 0;
}
