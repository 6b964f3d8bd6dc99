// Start-up and shut-down around the frame loop. Every failure the player can meet here (no
// display, a missing asset, an unusable data folder) is one clear line and a clean exit.
#include "app/App.h"

#include "app/Autoplay.h"

#include "BuildSettings.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/Probe.h"
#include "app/ReplayFolder.h"
#include "app/ReplayPlayer.h"
#include "app/Script.h"
#include "app/Signals.h"
#include "app/Watcher.h"
#include "app/WindowLoop.h"
#include "game/Enums.h"
#include "game/GameSeed.h"
#include "game/Record.h"
#include "game/Replay.h"
#include "persistence/StoreFiles.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/render/Assets.h"
#include "platform/render/sdl/SdlRenderDevice.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/services/desktop/DeviceId.h"
#include "platform/services/desktop/RemoteLeaderboard.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "services/LeaderboardManager.h"

using namespace platform;

namespace app {
namespace {

// Takes a launch from parsed arguments to an exit status. Run checks the script or the replay and
// the assets before it opens a data folder, then sets storage access, seeds and services, and only
// after that starts an Engine. The headless path feeds it from a Driver script or a ReplayPlayer;
// the windowed path feeds it from a Watcher, the bot or a replay inside RunWindowLoop. Small local
// structs undo the global settings on each return below them, in reverse order of declaration, so
// the order of those declarations matters.
constexpr int kHeadlessWidth = 1080;
constexpr int kHeadlessHeight = 2340;

// Exit status of a headless run whose data folder another copy of the game holds.
constexpr int kExitFolderInUse = 3;

// How this launch may use its data folder, settled before anything reads it.
struct DataFolder {
    std::string path;
    Storage::Access access = Storage::Access::READ_WRITE;
    // Why the folder is not written, for one line; empty when it is.
    std::string problem;
    // Set only when the lock is busy. Run turns it into exit status 3 for a headless launch, while
    // the other folder problems give 1.
    bool inUse = false;
};

// The folder to use, made and tried: it must take a write of the game's longest name, and only
// the copy holding its lock writes there (and sweeps what interrupted writes left).
DataFolder OpenDataFolder(const std::string& asked) {
    // Starts as READ_WRITE with no problem, and each failing step below lowers the access and
    // fills in the reason. Only a folder that passes all the steps keeps the starting values.
    DataFolder folder;
    if (asked.empty()) {
        const auto found =
            Storage::DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        // The path stays empty here, so the access must be NONE before the caller hands the path
        // on to storage.
        if (!found) {
            folder.access = Storage::Access::NONE;
            folder.problem =
                "no data folder: neither XDG_DATA_HOME nor HOME names an absolute folder";
            return folder;
        }
        folder.path = *found;
    } else {
        folder.path = asked;
    }
    std::string longest;
    // The trial write uses the longest name because a shorter one could succeed where a real save
    // would fail. Of equally long names the first is kept.
    for (const std::string_view name : StoreFiles::GAME_FILES) {
        longest = name.size() > longest.size() ? std::string(name) : longest;
    }
    std::string error;
    // The order matters: the folder must exist before a trial write, and the lock is tried only
    // where writing works. The first failure decides the message.
    if (!Storage::EnsureFolder(folder.path)) {
        folder.access = Storage::Access::NONE;
        folder.problem = "cannot use the data folder " + folder.path;
    } else if (!Storage::CanWrite(folder.path, longest, error)) {
        folder.access = Storage::Access::NONE;
        folder.problem = "cannot use the data folder " + folder.path + " (" + error + ")";
    } else {
        switch (Storage::LockFolder(folder.path, error)) {
            case Storage::LockResult::LOCKED:
                // Runs only while this copy holds the lock, since in a busy folder a temporary
                // file may belong to a save that the other copy is still writing.
                Storage::RemoveStaleTemporaries(folder.path, StoreFiles::GAME_FILES);
                break;
            case Storage::LockResult::BUSY:
                // A busy folder can still be read, so existing saves load but nothing is written.
                // A lock that fails for another reason gives NONE instead.
                folder.access = Storage::Access::READ_ONLY;
                folder.problem = error;
                folder.inUse = true;
                break;
            case Storage::LockResult::FAILED:
                folder.access = Storage::Access::NONE;
                folder.problem = "cannot use the data folder " + folder.path + " (" + error + ")";
                break;
        }
    }
    return folder;
}

// Every line to standard output; a failed write (its reader gone) ends the run.
void PrintLine(const std::string& line) {
    // Once a write has failed, later lines are dropped without another try, so the first recorded
    // error stands.
    if (Signals::OutputFailed() != 0) {
        return;
    }
    // Cleared so that the value recorded below comes from this write and not from an earlier call.
    // The flush on each line pushes it out at once and makes a closed reader show up here, not at
    // some later line.
    errno = 0;
    if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
        Signals::MarkOutputFailed(errno);
    }
}

// The window fills most of the desktop's height at the phone's 9 : 19.5 shape.
void DefaultWindowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 1280, 800};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = {0, 0, 1280, 800};
    }
    // Works in whole numbers, with 18/39 standing for 9/19.5. A usable area of 1280 x 800 gives a
    // height of 720 and a width of 332. An area of 300 x 900 first gives 810 and 373, which is too
    // wide, so the width becomes 300 and the height 650.
    h = std::max(320, usable.h * 9 / 10);
    w = h * 9 * 2 / 39;
    if (w > usable.w) {
        w = usable.w;
        h = w * 39 / 18;
    }
}

std::string ExecutableDir() {
    // SDL hands over ownership of this string, so it is copied and then released with SDL_free.
    // Without a base path the current folder is used.
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return ".";
    }
    std::string dir = base;
    SDL_free(base);
    return dir;
}

// A replay with no window: as fast as the frames go, then the game's state as one JSON line.
int RunHeadlessReplay(Engine& engine, const Record& record, size_t moves,
                      const std::function<void(const std::string&)>& printLine) {
    ReplayPlayer player(record, moves);
    // Far more frames than any move takes, so a replay that stalls still ends.
    const uint64_t limit = 3600 + 3000 * static_cast<uint64_t>(moves);
    // Input needs a fresh frame before each player step. This call opens the first one, and the
    // call at the end of the loop opens the next.
    Input::BeginFrame();
    uint64_t frames = 0;
    for (; !player.Done() && frames < limit; ++frames) {
        player.Step();
        engine.Frame(Driver::FRAME_TIME);
        Input::BeginFrame();
    }
    // The state is printed for a failed or stalled replay as well, so a caller must look at the
    // exit status to tell how it ended.
    printLine(Probe::Dump().dump());
    if (!player.Failure().empty() || !player.Done()) {
        std::fprintf(stderr, "ozrith: the replay stops: %s\n",
                     player.Failure().empty() ? "the game stalled" : player.Failure().c_str());
        return 1;
    }
    return 0;
}

// The record in a file: its bytes, or its text (surrounding white space ignored).
std::optional<Record> LoadRecord(const std::string& path, std::string& error) {
    // The read is bounded, with 64 bytes beyond the longest text to leave room for white space
    // around it.
    const Storage::FileRead read = Storage::Read(path, Record::MAX_TEXT + 64);
    if (!read.Ok()) {
        error = read.Result == Storage::FileRead::Status::MISSING ? "no such file" : read.Reason;
        return std::nullopt;
    }
    const std::vector<uint8_t>& bytes = read.Bytes;
    RecordParse parsed;
    // The size test comes first because std::equal would otherwise read past the end of a file
    // shorter than four bytes. Anything without this four-byte mark is taken as text.
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "OZRC")) {
        parsed = ParseRecord(bytes);
    } else {
        std::string text(bytes.begin(), bytes.end());
        const size_t first = text.find_first_not_of(" \t\r\n");
        const size_t last = text.find_last_not_of(" \t\r\n");
        // For " ab\n", first is 1 and last is 2, so two characters are kept. A file of nothing but
        // white space has no first position and is parsed as an empty text, which avoids doing
        // arithmetic on npos.
        parsed = ParseRecordText(first == std::string::npos
                                     ? std::string_view{}
                                     : std::string_view(text).substr(first, last - first + 1));
    }
    if (!parsed.record) {
        error = parsed.error;
    }
    return parsed.record;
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

    // SDL's own handlers would turn SIGINT and SIGTERM into a quit event that only a window reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Signals::Install();
    if (o.headless) {
        // Never look for a display or a sound card in a headless run.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    // Only events start here. Video is started further down on the windowed path alone, so a
    // headless run gets by without a display.
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "ozrith: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    // Declared before the devices and the engine, so SDL_Quit runs after they have been destroyed.
    struct SdlQuit {
        ~SdlQuit() { SDL_Quit(); }
    } sdlQuit;

    std::string scriptText;
    ParsedScript script;
    // The script is read and parsed before the data folder is opened, so a malformed one ends with
    // status 2 and leaves no folder or lock behind.
    if (o.headless && o.replay.empty()) {
        std::string error;
        if (!ReadScriptText(o.script, scriptText, error)) {
            std::fprintf(stderr, "ozrith: %s\n", error.c_str());
            // A signal can interrupt the wait for standard input. The status then names the signal
            // and not an unreadable script.
            const int signal = Signals::StopRequested();
            return signal != 0 ? Signals::ExitStatusFor(signal) : 2;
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

    std::optional<Record> replay;
    size_t replayMoves = 0;
    std::optional<ReplayFolder> replayFolder;
    if (!o.replay.empty()) {
        std::string error;
        replay = LoadRecord(o.replay, error);
        if (!replay) {
            std::fprintf(stderr, "ozrith: %s is not a record: %s\n", o.replay.c_str(),
                         error.c_str());
            return 2;
        }
        // Plays the record through the rules first, without the engine. The count of moves it
        // yields limits the ReplayPlayer later, so a record with an illegal move is shown up to
        // that move.
        const Replay::Result checked = Replay::Run(*replay, false);
        if (checked.ending == Replay::Ending::UNKNOWN_RULES) {
            std::fprintf(stderr, "ozrith: %s: %s\n", o.replay.c_str(), checked.why.c_str());
            return 1;
        }
        replayMoves = checked.moves;
        if (checked.ending == Replay::Ending::ILLEGAL_MOVE) {
            // The index counts from zero and the message from one: index 4 is reported as move 5.
            std::fprintf(stderr,
                         "ozrith: %s: move %zu is not legal (%s); the replay stops before it\n",
                         o.replay.c_str(), *checked.illegalMove + 1, checked.why.c_str());
        }
        // Without --data-dir a replay gets a folder of its own, so the default data folder is
        // neither opened nor locked. The object is declared before the unlock guard and therefore
        // outlives the lock.
        if (o.dataDir.empty()) {
            replayFolder.emplace();
            if (replayFolder->path.empty()) {
                std::fprintf(stderr, "ozrith: cannot make a folder for the replay\n");
                return 1;
            }
        }
    }
    const DataFolder folder = OpenDataFolder(replayFolder ? replayFolder->path : o.dataDir);
    // Releases the lock and restores the global access on each return from here on, including the
    // early ones for a folder problem.
    struct Unlock {
        ~Unlock() {
            Storage::UnlockFolder();
            Storage::SetAccess(Storage::Access::READ_WRITE);
        }
    } unlock;
    if (!folder.problem.empty()) {
        // A script run must not pass for one that saved; a player still gets to play.
        if (o.headless) {
            std::fprintf(stderr, "ozrith: %s\n", folder.problem.c_str());
            return folder.inUse ? kExitFolderInUse : 1;
        }
        Log::Line(folder.problem + "; this copy plays without saving");
    }
    // Access is set before the path and before the services and scenes start, so nothing can load
    // or save under the wrong permission.
    Storage::SetAccess(folder.access);
    const std::string dataDir = folder.path;
    Storage::SetDataPath(dataDir);
    Random::Seed(o.seed ? *o.seed : Random::EntropySeed());
    // The dice have a stream of their own, seeded per game; the seed given replays the first.
    GameSeed::Set(replay ? std::optional<uint64_t>(replay->Seed) : o.seed);

    std::function<void(const std::string&)> printLine = PrintLine;
    if (o.trace) {
        Trace::SetSink(printLine);
    }

    Services::Set services = MakeDesktopServices(DesktopServiceOptions{
        .dataFolder = dataDir, .signIn = o.signIn, .privacyUrl = OZRITH_PRIVACY_URL});
    services.deviceId = LoadDeviceId(dataDir);
    // Both the address and sign-in are needed; with --no-sign-in the desktop games service stays
    // in place. An identifier starting with 3fa9 gives the name "Player 3fa9".
    if (!o.leaderboard.empty() && o.signIn) {
        services.games = MakeRemoteLeaderboard(
            RemoteLeaderboardOptions{.url = o.leaderboard,
                                     .dataFolder = dataDir,
                                     .deviceId = services.deviceId,
                                     .name = "Player " + services.deviceId.substr(0, 4)});
    }
    // Must come before Install, which takes the whole set by move. A headless run does not get
    // this opener.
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

    // The leaderboard screen's "Watch" (a replay launch is watching already).
    Watcher watcher;
    if (!replay) {
        LeaderboardManager::Watch = [&watcher](const Record& record) {
            return watcher.Request(record);
        };
    }
    // The callback above holds a reference to the local watcher. This guard is declared after the
    // watcher, so the callback is cleared before the watcher is destroyed.
    struct WatchReset {
        ~WatchReset() { LeaderboardManager::Watch = nullptr; }
    } watchReset;

    Scenes::RegisterAll();
    std::string error;
    // Stands in for sound in headless runs and also in a window whose sound device will not open.
    // It sits outside both branches so that it outlives either engine.
    RecordingAudioBackend silent;
    if (o.headless) {
        const int w = o.width.value_or(kHeadlessWidth), h = o.height.value_or(kHeadlessHeight);
        auto device = SdlRenderDevice::CreateHeadless(w, h, error);
        if (!device) {
            std::fprintf(stderr, "ozrith: %s\n", error.c_str());
            return 1;
        }
        // The engine gets a plain pointer while the device stays owned here. Keep the device
        // declared first, so that it is destroyed after the engine.
        Engine engine(EngineConfig{.render = device.get(),
                                   .audio = &silent,
                                   .presentEveryFrame = false,
                                   .width = w,
                                   .height = h,
                                   .safeTop = o.safeTop,
                                   .safeBottom = o.safeBottom});
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        if (replay) {
            return RunHeadlessReplay(engine, *replay, replayMoves, printLine);
        }
        Driver driver(engine, printLine);
        driver.SetBeforeFrame([&watcher] { watcher.Step(); });
        const DriverResult result = driver.Run(script);
        Trace::SetSink(nullptr);
        if (result.exitCode != 0) {
            std::fprintf(stderr, "ozrith: %s\n", result.error.c_str());
        }
        return result.exitCode;
    }

    WindowOptions window;
    // The SdlQuit guard above also shuts this subsystem down, so the returns below need no
    // clean-up of their own.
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
    // The cast gives both arms of the conditional one pointer type; the two backends are separate
    // classes and would not convert to each other.
    AudioBackend* audio = mixer ? static_cast<AudioBackend*>(mixer.get()) : &silent;
    Engine engine(EngineConfig{.render = device.get(),
                               .audio = audio,
                               .presentEveryFrame = true,
                               .safeTop = o.safeTop,
                               .safeBottom = o.safeBottom});
    engine.Start(static_cast<int>(Enums::Scene::TITLE));
    // The feed lambdas hold references to these optionals, so both must stay alive until
    // RunWindowLoop returns.
    std::optional<Autoplay> bot;
    std::optional<ReplayPlayer> player;
    std::function<void()> feed;
    if (o.autoplay) {
        bot.emplace();
        bot->SetRestartWhenOver(true);
        feed = [&bot] { bot->Step(); };
    } else if (replay) {
        player.emplace(*replay, replayMoves);
        feed = [&player] {
            // Noted before the step so that the failure is logged once, in the frame where it
            // first appears, and not in each frame after it.
            const bool failed = !player->Failure().empty();
            player->Step();
            if (!failed && !player->Failure().empty()) {
                Log::Line("the replay stops: " + player->Failure());
            }
        };
    }
    RunWindowLoop(
        engine, *device,
        [&watcher, &feed] {
            // A watched game takes over the input. The bot or the replay is not stepped meanwhile
            // and carries on when the watcher is no longer active.
            if (watcher.Active()) {
                watcher.Step();
            } else if (feed) {
                feed();
            }
        },
        o.speed);
    Trace::SetSink(nullptr);
    // A stop signal is checked first, so it decides the status even when standard output has
    // failed too.
    if (const int signal = Signals::StopRequested(); signal != 0) {
        return Signals::ExitStatusFor(signal);
    }
    if (Signals::OutputFailed() != 0) {
        std::fputs("ozrith: cannot write to standard output; the game has ended\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace app
