// Start-up and shut-down around the frame loop. Every failure the player can meet here (no
// display, a missing asset, an unusable data folder) is one clear line and a clean exit.
#include "app/App.h"

#include "app/Autoplay.h"

#include "BuildSettings.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "app/WindowLoop.h"
#include "game/Enums.h"
#include "game/GameSeed.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/render/sdl/SdlRenderDevice.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/services/desktop/DeviceId.h"
#include "platform/services/desktop/RemoteLeaderboard.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"

using namespace platform;

namespace app {
namespace {

constexpr int kHeadlessWidth = 1080;
constexpr int kHeadlessHeight = 2340;

bool ReadScript(const std::string& path, std::string& text) {
    if (path == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        text = all.str();
        return true;
    }
    // A folder opens like a file and reads as nothing: it must not pass for an empty script.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

std::string DefaultDataDir() {
    char* pref = SDL_GetPrefPath("ozrith", "Ozrith");
    if (pref == nullptr) {
        return ".";
    }
    std::string path = pref;
    SDL_free(pref);
    return path;
}

// The window fills most of the desktop's height at the phone's 9 : 19.5 shape.
void DefaultWindowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 1280, 800};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = {0, 0, 1280, 800};
    }
    h = std::max(320, usable.h * 9 / 10);
    w = h * 9 * 2 / 39;
    if (w > usable.w) {
        w = usable.w;
        h = w * 39 / 18;
    }
}

std::string ExecutableDir() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return ".";
    }
    std::string dir = base;
    SDL_free(base);
    return dir;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.options) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        return parsed.exitCode;
    }
    const Options& o = *parsed.options;

    if (o.headless) {
        // Never look for a display or a sound card in a headless run.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "ozrith: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    struct SdlQuit {
        ~SdlQuit() { SDL_Quit(); }
    } sdlQuit;

    std::string scriptText;
    ParsedScript script;
    if (o.headless) {
        if (!ReadScript(o.script, scriptText)) {
            std::fprintf(stderr, "ozrith: cannot read script %s\n", o.script.c_str());
            return 2;
        }
        script = ParseScript(scriptText);
        if (!script.ok()) {
            std::fprintf(stderr, "ozrith: script %s\n", script.error.c_str());
            return 2;
        }
    }

    const auto assets = Assets::Locate(ExecutableDir());
    if (!assets) {
        std::fprintf(stderr, "ozrith: cannot find the game's assets (manifest.txt) beside %s\n",
                     ExecutableDir().c_str());
        return 1;
    }
    Assets::SetRoot(*assets);
    if (const auto missing = Assets::MissingFiles(); !missing.empty()) {
        std::fprintf(stderr, "ozrith: missing asset: %s/%s\n", assets->c_str(),
                     missing.front().c_str());
        return 1;
    }

    const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!Storage::EnsureFolder(dataDir)) {
        std::fprintf(stderr, "ozrith: cannot use the data folder %s\n", dataDir.c_str());
        return 1;
    }
    Storage::SetDataPath(dataDir);
    Storage::RemoveStaleTemporaries(dataDir);
    Random::Seed(o.seed ? *o.seed : Random::EntropySeed());
    // The dice have a stream of their own, seeded per game; the seed given replays the first.
    GameSeed::Set(o.seed);

    std::function<void(const std::string&)> printLine = [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    if (o.trace) {
        Trace::SetSink(printLine);
    }

    Services::Set services = MakeDesktopServices(DesktopServiceOptions{
        .dataFolder = dataDir, .signIn = o.signIn, .privacyUrl = OZRITH_PRIVACY_URL});
    services.deviceId = LoadDeviceId(dataDir);
    if (!o.leaderboard.empty() && o.signIn) {
        services.games = MakeRemoteLeaderboard(
            RemoteLeaderboardOptions{.url = o.leaderboard,
                                     .dataFolder = dataDir,
                                     .deviceId = services.deviceId,
                                     .name = "Player " + services.deviceId.substr(0, 4)});
    }
    if (!o.headless) {
        services.openUrl = [](const std::string& url) {
            if (SDL_OpenURL(url.c_str()) != 0) {
                Log::Line("cannot open " + url + ": " + SDL_GetError());
            }
        };
    }
    Services::Install(std::move(services));
    struct ServicesReset {
        ~ServicesReset() { Services::Reset(); }
    } servicesReset;

    Scenes::RegisterAll();
    std::string error;
    RecordingAudioBackend silent;
    if (o.headless) {
        const int w = o.width.value_or(kHeadlessWidth), h = o.height.value_or(kHeadlessHeight);
        auto device = SdlRenderDevice::CreateHeadless(w, h, error);
        if (!device) {
            std::fprintf(stderr, "ozrith: %s\n", error.c_str());
            return 1;
        }
        Engine engine(EngineConfig{.render = device.get(),
                                   .audio = &silent,
                                   .presentEveryFrame = false,
                                   .width = w,
                                   .height = h,
                                   .safeTop = o.safeTop,
                                   .safeBottom = o.safeBottom});
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        Driver driver(engine, printLine);
        const DriverResult result = driver.Run(script);
        Trace::SetSink(nullptr);
        if (result.exitCode != 0) {
            std::fprintf(stderr, "ozrith: %s\n", result.error.c_str());
        }
        return result.exitCode;
    }

    WindowOptions window;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "ozrith: no display available: %s\n", SDL_GetError());
        return 1;
    }
    DefaultWindowSize(window.width, window.height);
    window.width = o.width.value_or(window.width);
    window.height = o.height.value_or(window.height);
    window.fullscreen = o.fullscreen;
    auto device = SdlRenderDevice::CreateWindowed(window, error);
    if (!device) {
        std::fprintf(stderr, "ozrith: %s\n", error.c_str());
        return 1;
    }
    Log::Line("drawing with the " + device->RendererName() + " renderer");
    std::string audioError;
    auto mixer = SdlMixerBackend::Open(Assets::PathOf("audio"), audioError);
    if (!mixer) {
        Log::Line("no sound device (" + audioError + "); the game plays silent");
    }
    AudioBackend* audio = mixer ? static_cast<AudioBackend*>(mixer.get()) : &silent;
    Engine engine(EngineConfig{.render = device.get(),
                               .audio = audio,
                               .presentEveryFrame = true,
                               .safeTop = o.safeTop,
                               .safeBottom = o.safeBottom});
    engine.Start(static_cast<int>(Enums::Scene::TITLE));
    std::optional<Autoplay> bot;
    if (o.autoplay) {
        bot.emplace();
        bot->SetRestartWhenOver(true);
    }
    RunWindowLoop(engine, *device, bot ? &*bot : nullptr);
    Trace::SetSink(nullptr);
    return 0;
}

}  // namespace app
