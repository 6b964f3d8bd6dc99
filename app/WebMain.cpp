// The browser entry. The page (app/web/boot.js) has loaded the sprites' files, the fonts and the
// saved data folder before main() runs; main() sets the game up a task at a time (the page stays
// free to paint and take input between them) and hands the frames to the browser's
// requestAnimationFrame. A frame with a picture not made yet is held (WebRenderDevice), the game
// waiting with it, and the page hears of the first frame once one was drawn. The
// page's query string carries the command line's settings (?seed=N, ?size=WxH, ?safe-area=T,B,
// ?trace=1, ?no-sign-in, ?autoplay=1); window.ozrith carries the headless driver (WebDriver.cpp,
// app/web/api.js).
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/WebGame.h"
#include "game/Board.h"
#include "game/Deck.h"
#include "game/Enums.h"
#include "game/GameManager.h"
#include "game/GameSeed.h"
#include "game/Record.h"
#include "game/Replay.h"
#include "game/RulesGame.h"
#include "persistence/RecordStore.h"
#include "persistence/SaveCodec.h"
#include "persistence/StoreFiles.h"
#include "platform/Engine.h"
#include "platform/audio/web/WebAudioBackend.h"
#include "platform/core/DisplayPacing.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/web/WebInput.h"
#include "platform/render/Assets.h"
#include "platform/render/Screen.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/web/WebRenderDevice.h"
#include "platform/scene/Scene.h"
#include "platform/services/Services.h"
#include "platform/services/desktop/DeviceId.h"
#include "platform/services/desktop/EventLog.h"
#include "platform/services/web/WebRemoteLeaderboard.h"
#include "platform/services/web/WebServices.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "platform/storage/web/WebStorage.h"
#include "scenes/Scenes.h"
#include "services/LeaderboardManager.h"
#include "ui/UI.h"

// app/web/api.js
extern "C" {
int ozrith_web_query_arg_count();
const char* ozrith_web_query_arg(int index);
void ozrith_web_safe_area_css(double* top, double* bottom);
void ozrith_web_trace_line(const char* line);
void ozrith_web_started(const char* info);
void ozrith_web_failed(const char* message);
}

using namespace platform;

namespace app {

WebGame& G() {
    static WebGame game;
    return game;
}

void PrintTrace(const std::string& line) {
    ozrith_web_trace_line(line.c_str());
}

}  // namespace app

using app::G;
using app::WebGame;

namespace {

// Where boot.js put the assets; the same folder names as beside the desktop program.
constexpr const char* kAssetFolder = "/assets";
constexpr const char* kAudioUrl = "assets/audio";
// After a pause this long (a hidden page, a stalled tab) the next frame covers one period, so the
// game does not jump.
constexpr double kStallSeconds = 0.25;
// A turned phone or a resized window settles for this many frames before the title is laid out
// again; a rotation sends a burst of sizes.
constexpr int kSettleFrames = 12;
// A die lands in well under a second; a page being hidden gives it at most this many frames.
constexpr int kLandingFrames = 120;
// What a held frame gives the making of its pictures: nothing else runs in it.
constexpr double kHeldBudgetMs = 5.0;
// What a start-up task gives reading the sprites' files.
constexpr double kReadBudgetMs = 3.0;
// What the end of a frame gives a scene being built over several frames under the closed
// curtain: with the curtain's own update and drawing, the frame stays well inside a period.
constexpr double kLoadSliceMs = 3.0;
// How often, and for how long, the title asks whether the shaders are compiled.
constexpr int kShaderPollMs = 4;
constexpr double kShaderWaitMs = 1000.0;

// The warm-up while the title idles: what a slice of it may take, and the wait between slices
// (the title's frames run meanwhile).
constexpr double kWarmSliceMs = 2.0;
constexpr int kWarmPauseMs = 40;
constexpr int kWarmMoves = 150;

// Where a replay keeps the files its game writes: in memory only, never copied to IndexedDB.
constexpr const char* kReplayFolder = "/ozrith-replay";
// Where the warm-up writes its throwaway save, likewise in memory only.
constexpr const char* kWarmFolder = "/ozrith-warm";

// The record ?replay= carries, if it is one this build can play; a bad one is named and the game
// starts as usual.
std::optional<Record> ReadReplay(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    RecordParse parsed = ParseRecordText(text);
    if (!parsed.record) {
        Log::Line("?replay= is not a record (" + parsed.error + "); the game starts as usual");
        return std::nullopt;
    }
    const Replay::Result checked = Replay::Run(*parsed.record, false);
    if (checked.ending == Replay::Ending::UNKNOWN_RULES) {
        Log::Line("?replay= cannot be played: " + checked.why);
        return std::nullopt;
    }
    if (checked.ending == Replay::Ending::ILLEGAL_MOVE) {
        Log::Line("?replay= move " + std::to_string(*checked.illegalMove + 1) + " is not legal (" +
                  checked.why + "); the replay stops before it");
    }
    return std::move(parsed.record);
}

std::vector<std::string> QueryArgs() {
    std::vector<std::string> args;
    const int n = ozrith_web_query_arg_count();
    for (int i = 0; i < n; ++i) {
        args.emplace_back(ozrith_web_query_arg(i));
    }
    return args;
}

// The settings in the address, checked as the command line checks them. A bad one is named and
// left out; the others still apply.
app::Options ReadSettings(const std::vector<std::string>& args) {
    if (const app::ParseResult all = app::ParseCommandLine(args); all.options) {
        return *all.options;
    }
    app::Options o;
    for (size_t i = 0; i < args.size();) {
        const size_t words = i + 1 < args.size() && !args[i + 1].starts_with("--") ? 2 : 1;
        const std::vector<std::string> one(args.begin() + static_cast<std::ptrdiff_t>(i),
                                           args.begin() + static_cast<std::ptrdiff_t>(i + words));
        i += words;
        const app::ParseResult r = app::ParseCommandLine(one);
        if (!r.options) {
            const std::string line = r.err.substr(0, r.err.find('\n'));
            Log::Line(line.starts_with("ozrith: ") ? line.substr(8) : line);
            continue;
        }
        const app::Options& p = *r.options;
        o.seed = p.seed ? p.seed : o.seed;
        if (p.width) {
            o.width = p.width;
            o.height = p.height;
        }
        if (p.safeTop != 0 || p.safeBottom != 0) {
            o.safeTop = p.safeTop;
            o.safeBottom = p.safeBottom;
        }
        o.trace = o.trace || p.trace;
        o.signIn = o.signIn && p.signIn;
        o.autoplay = o.autoplay || p.autoplay;
        o.leaderboard = p.leaderboard.empty() ? o.leaderboard : p.leaderboard;
        o.replay = p.replay.empty() ? o.replay : p.replay;
        o.speed = p.speed != 1.0 ? p.speed : o.speed;
    }
    return o;
}

// The safe area: as asked in the query, or the page's env(safe-area-inset-*) in canvas pixels.
void ApplySafeArea() {
    WebGame& g = G();
    if (g.options.safeTop != 0 || g.options.safeBottom != 0) {
        g.engine->SetSafeArea(g.options.safeTop, g.options.safeBottom);
        return;
    }
    double top = 0.0, bottom = 0.0;
    ozrith_web_safe_area_css(&top, &bottom);
    const double ratio = emscripten_get_device_pixel_ratio();
    g.engine->SetSafeArea(static_cast<int>(std::lround(top * ratio)),
                          static_cast<int>(std::lround(bottom * ratio)));
}

// A new page size is laid out at the next scene load; until then the picture is letterboxed, as
// on the desktop. The title holds nothing to lose, so it is laid out again at once.
// False while a finger is down or a load is on its way: it is tried again next frame.
bool RefitTitle() {
    WebGame& g = G();
    const int title = static_cast<int>(Enums::Scene::TITLE);
    if (g.fixedLayout || SceneManager::ActiveSceneIndex() != title) {
        return true;
    }
    if (SceneManager::LoadPending() || SceneManager::Loading() || Input::TouchCount() > 0 ||
        Input::GetMouseButton(0)) {
        return false;
    }
    if (Screen::Width() != g.device->OutputWidth() ||
        Screen::Height() != g.device->OutputHeight()) {
        SceneManager::LoadScene(title);
    }
    return true;
}

// The first frame the page is told of is the first one drawn.
void NoteStarted() {
    WebGame& g = G();
    if (!g.started && g.device->Drawn()) {
        g.started = true;
        const std::string info = "{\"webgl\":\"" + g.device->ApiName() +
                                 "\",\"mobile\":" + (Input::IsMobilePlatform() ? "true" : "false") +
                                 "}";
        ozrith_web_started(info.c_str());
    }
}

// While a frame is held for its pictures they are made between the frames too, in tasks of a
// few milliseconds one after the other, so the scene shows as soon as they are made; the chain
// stops when nothing can be made (pictures still being decoded), and the next frame starts it
// again.
bool gMakingHeld = false;

void MakeHeldPictures(void*) {
    WebGame& g = G();
    gMakingHeld = g.device->Waiting() && g.device->MakePictures(kHeldBudgetMs);
    if (gMakingHeld) {
        emscripten_set_immediate(MakeHeldPictures, nullptr);
    }
}

EM_BOOL Frame(double nowMs, void*) {
    WebGame& g = G();
    if (g.device->FitCanvas()) {
        ApplySafeArea();
        g.framesSinceResize = 0;
    } else if (g.framesSinceResize >= 0 && ++g.framesSinceResize >= kSettleFrames && RefitTitle()) {
        g.framesSinceResize = -1;
    }
    // A frame held for its pictures (a scene's first frames): the game waits with it, so what it
    // shows starts as it was meant to once it is drawn, and the frames go to making them.
    if (g.device->Waiting()) {
        g.device->MakePictures(kHeldBudgetMs);
        g.device->DrawHeld();
        if (!g.device->Waiting()) {
            g.pacer = DisplayPacer{};  // the next frame covers one period, not the wait
            NoteStarted();
        } else if (!gMakingHeld) {
            gMakingHeld = true;
            emscripten_set_immediate(MakeHeldPictures, nullptr);
        }
        return EM_TRUE;
    }
    // The browser calls at the display's rate; the game keeps its own.
    const double seconds =
        PaceDisplayFrame(g.pacer, nowMs, Application::TargetFrameRate(), kStallSeconds);
    if (seconds <= 0.0) {
        return EM_TRUE;
    }
    if (g.replay) {
        // At a speed above 1 several game frames run for each one shown (below 1, some wait).
        for (g.owed += g.options.speed; g.owed >= 1.0; g.owed -= 1.0) {
            g.replay->Step();
            g.engine->Frame(static_cast<float>(seconds));
            Input::BeginFrame();
        }
    } else {
        if (g.bot) {
            g.bot->Step();
        }
        g.watcher.Step();
        g.engine->Frame(static_cast<float>(seconds));
        Input::BeginFrame();
    }
    if (g.device->Waiting() && !gMakingHeld) {
        // A scene's first frame, held: its pictures are made in the tasks from now on.
        gMakingHeld = true;
        emscripten_set_immediate(MakeHeldPictures, nullptr);
    }
    NoteStarted();
    return EM_TRUE;
}

// A die released or dropped and still on its way to its space (or back to its slot).
bool DieInFlight() {
    const GameManager* game = GameManager::Instance;
    if (game == nullptr) {
        return false;
    }
    const auto& states = game->States;
    return std::find(states.begin(), states.end(), Enums::State::DRAG_DICE) != states.end() ||
           std::find(states.begin(), states.end(), Enums::State::DROP_DICE) != states.end();
}

int Fail(const std::string& message) {
    ozrith_web_failed(("ozrith: " + message).c_str());
    return 1;
}

}  // namespace

// The page is being hidden (a reload, a switch away): a hidden page gets no frames, so a move
// released just before would never land and never be stored. The gesture under the finger ends,
// the game runs at its fixed frame time until every die has arrived (the placement is then
// stored), and every queued save lands before the page's last write back.
extern "C" EMSCRIPTEN_KEEPALIVE void ozrith_web_page_hidden() {
    WebGame& g = G();
    if (g.engine && !g.runningScript && DieInFlight()) {
        Input::CancelAll();
        g.engine->SetPresentEveryFrame(false);
        for (int frame = 0; frame < kLandingFrames && DieInFlight(); ++frame) {
            g.engine->Frame(1.0f / static_cast<float>(Application::TargetFrameRate()));
            Input::BeginFrame();
        }
        g.engine->SetPresentEveryFrame(true);
    }
    SaveWriter::Flush();
}

// The browser compiles each function of the game at its first call, so the first game would pay
// for all of its code on its frames (a die's first landing, the first clear, the first game
// over). While the title idles, the code those moments run is run once ahead, a slice a task:
// the event time's text, the fonts' measuring, an event's parameters, the game's state handlers
// and some updates on components of no scene, and a throwaway game by the rules alone, played to
// its end and replayed as a finished game's record is, then its save made, read back and written
// through the save queue into a folder in memory that is never stored, and removed; and a look for
// changes to copy back. Nothing of it is kept. A player who leaves the title first simply finds the
// rest not done.
namespace {

// Each step of the warm-up but the throwaway game's moves is a slice of its own: what each one
// runs for the first time is compiled then, and together they would hold the page too long.
enum class WarmStep {
    MEASURE,
    FORMAT,
    INTERFACE,
    DECK_AND_BOARD,
    PLAY,
    REPLAY,
    SESSION_CODEC,
    SAVE_CODEC,
    FILES,
    KEPT,
    SYNC
};

struct WarmUp {
    WarmStep step = WarmStep::MEASURE;
    std::optional<Rules::Game> game;
    Record record;
};

std::string WarmSavePath() {
    return std::string(kWarmFolder) + "/session.dat";
}

// The save paths' first runs, on the throwaway game as it ended: its save made and read back.
SessionData WarmSession(const Rules::Game& game) {
    SessionData session{.Score = game.Score, .Rerolls = game.Rerolls, .State = game.Board};
    session.Unplaced.push_back(
        UnplacedState{.DeckIndex = 0, .DiceColor = Enums::DiceColor::RED, .DiceValue = 1});
    return session;
}

void WarmSessionCodec(const Rules::Game& game) {
    const SessionData session = WarmSession(game);
    DecodeSessionData(EncodeSessionData(session));
    ValidateSessionData(session);
}

// Then written through the save queue into the folder in memory.
void WarmFiles(const Rules::Game& game) {
    Storage::EnsureFolder(kWarmFolder);
    StoreFiles::Write(WarmSavePath(), EncodeSessionData(WarmSession(game)));
    // The event log's first line makes its file: the same append, on a file of its own.
    const std::string log = std::string(kWarmFolder) + "/events.log";
    std::string error;
    Storage::AppendFile(log, "{}\n", 1024, error);
    Storage::DeleteFile(log, error);
}

// One move of the throwaway game; false once it is over.
bool WarmMove(WarmUp& w) {
    Rules::Game& game = *w.game;
    if (game.Lost || w.record.Moves.size() >= static_cast<size_t>(kWarmMoves)) {
        return false;
    }
    for (int slot = 0; slot < static_cast<int>(game.Deck.size()); ++slot) {
        for (int x = 1; x <= 4; ++x) {
            for (int y = 1; y <= 4; ++y) {
                if (Rules::WhyNotPlace(game, slot, x, y).empty()) {
                    Rules::Place(game, slot, x, y);
                    w.record.Moves.push_back(Move::Place(slot, x, y));
                    return true;
                }
            }
        }
    }
    if (!Rules::WhyNotReroll(game).empty()) {
        return false;
    }
    Rules::Reroll(game);
    w.record.Moves.push_back(Move::Reroll());
    return true;
}

void WarmSlice(void*) {
    static WarmUp w;
    WebGame& g = G();
    const int title = static_cast<int>(Enums::Scene::TITLE);
    if (g.started && SceneManager::ActiveSceneIndex() != title) {
        return;  // the player is on their way: too late to help
    }
    if (!g.started || g.device->Waiting() || SceneManager::LoadPending() ||
        SceneManager::Loading() || Input::TouchCount() > 0) {
        emscripten_async_call(WarmSlice, nullptr, kWarmPauseMs);
        return;
    }
    const auto next = [](WarmStep step) {
        return static_cast<WarmStep>(static_cast<int>(step) + 1);
    };
    switch (w.step) {
        case WarmStep::MEASURE:
            for (const char* font : {FONT_TITLE, FONT_BODY}) {
                g.device->MeasureText(Assets::FontPath(font), 64, "Score 0123456789");
            }
            break;
        case WarmStep::FORMAT: {
            NowIso8601();
            // An event's parameters as its log line writes them (numbers through the C library's
            // formatting, on its first run slow).
            Services::ParamsJson({{"count", 1}, {"seconds", 1.5f}, {"name", std::string("warm")}});
            // And read back, as the publisher's events check their shortest numbers.
            [[maybe_unused]] volatile float read = std::strtof("12.5", nullptr);
            break;
        }
        case WarmStep::INTERFACE: {
            // The game's state handlers and the updates of its interface, deck and board, each
            // compiled on its first call whatever path it takes: called here on components of no
            // scene, where each returns at once (not claimed as the instance, a UI, deck or board
            // does nothing; nor have the deck and the board anything for UNKNOWN).
            UI ui;
            ui.OnStateStart(Enums::State::UNKNOWN);
            ui.OnStateEnd(Enums::State::UNKNOWN);
            ui.Update();
            break;
        }
        case WarmStep::DECK_AND_BOARD: {
            Deck deck;
            deck.OnStateStart(Enums::State::UNKNOWN);
            deck.Update();
            Board board;
            board.OnStateStart(Enums::State::UNKNOWN);
            board.OnStateEnd(Enums::State::UNKNOWN);
            board.Update();
            constexpr uint64_t kWarmSeed = 1;
            w.game = Rules::NewGame(kWarmSeed);
            w.record.RulesVersion = Rules::RULES_VERSION;
            w.record.Seed = kWarmSeed;
            break;
        }
        case WarmStep::PLAY: {
            const double start = emscripten_get_now();
            while (emscripten_get_now() - start < kWarmSliceMs) {
                if (!WarmMove(w)) {
                    w.step = next(w.step);
                    break;
                }
            }
            emscripten_async_call(WarmSlice, nullptr, kWarmPauseMs);
            return;
        }
        case WarmStep::REPLAY:
            // Replayed as a finished game's record is.
            Replay::Run(w.record, false);
            break;
        case WarmStep::SESSION_CODEC:
            WarmSessionCodec(*w.game);
            break;
        case WarmStep::SAVE_CODEC:
            DecodeSaveData(EncodeSaveData(SaveData{}));
            break;
        case WarmStep::FILES:
            WarmFiles(*w.game);
            break;
        case WarmStep::KEPT:
            StoreFiles::Remove(WarmSavePath());
            // The kept games' list read and decoded once, so the first game over only compares
            // its bytes.
            RecordStore::LoadKept();
            break;
        case WarmStep::SYNC:
            // The copy back to IndexedDB looks over the data folder; with nothing changed it stops
            // there, and the first game's first copy finds that code run already.
            WebStorage::Sync();
            w = WarmUp{};
            g.warmed = true;
            return;
    }
    w.step = next(w.step);
    emscripten_async_call(WarmSlice, nullptr, kWarmPauseMs);
}

}  // namespace

// 1 once the warm-up is done (app/web/api.js: ozrith.warmed).
extern "C" EMSCRIPTEN_KEEPALIVE int ozrith_web_warmed() {
    return G().warmed ? 1 : 0;
}

// The start-up, one browser task a step. main() reads the settings; then the saves' folder; then
// the services; then the WebGL context, the input and the sound; then the engine; then the
// sprites' files, a few a task; then the title, once the shaders are compiled.
namespace {

std::optional<Record> gReplay;  // ?replay=, until the title is up

// The frames start once the title is up.
void StartFrames() {
    WebGame& g = G();
    if (gReplay) {
        g.replay.emplace(*gReplay, Replay::Run(*gReplay, false).moves);
        gReplay.reset();
    } else if (g.options.autoplay) {
        g.bot.emplace();
        g.bot->SetRestartWhenOver(true);
    } else {
        // Watching a game from the leaderboard: its files live in a folder in memory
        // (emscripten's own), which never reaches IndexedDB.
        LeaderboardManager::Watch = [](const Record& record) {
            return G().watcher.Request(record);
        };
    }
    emscripten_request_animation_frame_loop(Frame, nullptr);
    emscripten_async_call(WarmSlice, nullptr, kWarmPauseMs);
}

// The title is built as a later scene is, a share of the load a task (each task gives it what
// the end of a frame would), so no task of the start holds the page for the whole build; the
// tasks follow one another without a timer's wait.
void BuildTitle(void*) {
    if (!SceneManager::Loading()) {
        SceneManager::LoadScene(static_cast<int>(Enums::Scene::TITLE));
        SceneManager::ApplyPendingLoad();
    } else {
        SceneManager::ContinueLoad();
    }
    if (SceneManager::Loading()) {
        emscripten_set_immediate(BuildTitle, nullptr);
    } else {
        StartFrames();
    }
}

void StartTitle(void*) {
    WebGame& g = G();
    // Asked only now, the shaders have compiled while the engine started; where the browser can
    // tell, the title waits a few milliseconds at a time for them rather than in one call (for
    // at most about a second, then the one call).
    static const double firstAsked = emscripten_get_now();
    if (!g.device->SetupDone() && emscripten_get_now() - firstAsked < kShaderWaitMs) {
        emscripten_async_call(StartTitle, nullptr, kShaderPollMs);
        return;
    }
    std::string error;
    if (!g.device->FinishSetup(error)) {
        Fail(error);
        return;
    }
    // In a task of its own: where the browser cannot say when the shaders are done, the call
    // above waits for them.
    emscripten_set_immediate(BuildTitle, nullptr);
}

// Every sprite's size and borders (reading one parses its SVG file), so building a scene reads
// none: the first game's scene would otherwise read thirty on one frame.
void ReadSprites(void*) {
    static std::vector<std::string> names;
    static size_t next = 0;
    if (names.empty()) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(Assets::PathOf("sprites"), error)) {
            if (entry.path().extension() == ".svg") {
                names.push_back(entry.path().stem().string());
            }
        }
        std::sort(names.begin(), names.end());
        // The listing in a task of its own: the first reads compile the picture parser.
        emscripten_async_call(names.empty() ? StartTitle : ReadSprites, nullptr, 0);
        return;
    }
    const double start = emscripten_get_now();
    while (next < names.size() && emscripten_get_now() - start < kReadBudgetMs) {
        Assets::SpriteId(names[next++]);
    }
    emscripten_async_call(next < names.size() ? ReadSprites : StartTitle, nullptr, 0);
}

void StartEngine(void*) {
    WebGame& g = G();
    RenderDevice* render = g.fixedLayout ? static_cast<RenderDevice*>(g.fixedLayout.get())
                                         : static_cast<RenderDevice*>(g.device.get());
    Scenes::RegisterAll();
    // The browser compiles the game's code as it first runs: a scene's first build would cost
    // several frames' worth on one, so loads are spread over frames (the title's first over
    // tasks of the start).
    SceneManager::SetSlicedLoads(kLoadSliceMs, [] { return emscripten_get_now(); });
    g.engine = std::make_unique<Engine>(EngineConfig{.render = render,
                                                     .audio = g.audio.get(),
                                                     .presentEveryFrame = true,
                                                     .width = render->OutputWidth(),
                                                     .height = render->OutputHeight()});
    ApplySafeArea();
    emscripten_async_call(ReadSprites, nullptr, 0);
}

void StartDevices(void*) {
    WebGame& g = G();
    const app::Options& o = g.options;
    std::string error;
    g.device = WebRenderDevice::Create(error);
    if (!g.device) {
        Fail(error);
        return;
    }
    if (o.width && o.height) {
        g.fixedLayout = std::make_unique<app::FixedLayout>(*g.device, *o.width, *o.height);
    }
    g.audio = std::make_unique<WebAudioBackend>(kAudioUrl);
    WebInput::Attach([](float cssX, float cssY) {
        double cssW = 0.0, cssH = 0.0;
        WebRenderDevice::CssSize(cssW, cssH);
        WebRenderDevice& device = *G().device;
        float x = cssW > 0.0 ? cssX * static_cast<float>(device.OutputWidth() / cssW) : cssX;
        float y = cssH > 0.0 ? cssY * static_cast<float>(device.OutputHeight() / cssH) : cssY;
        device.CanvasToLayout(x, y);
        return Vec3{x, y, 0.0f};
    });
    emscripten_async_call(StartEngine, nullptr, 0);
}

// The services: signing in, the leaderboard.
void StartServices(void*) {
    WebGame& g = G();
    const app::Options& o = g.options;
    Services::Set services =
        MakeWebServices(DesktopServiceOptions{.dataFolder = Storage::DataPath(),
                                              .signIn = o.signIn,
                                              .privacyUrl = OZRITH_PRIVACY_URL,
                                              .standIn = "browser stand-in"});
    services.deviceId = LoadDeviceId(Storage::DataPath());
    // The address's service, else the build's; with neither, the local stand-in.
    const std::string leaderboard = o.leaderboard.empty() ? OZRITH_LEADERBOARD_URL : o.leaderboard;
    if (!leaderboard.empty() && o.signIn) {
        services.games = MakeWebRemoteLeaderboard(
            WebRemoteLeaderboardOptions{.url = leaderboard,
                                        .dataFolder = Storage::DataPath(),
                                        .deviceId = services.deviceId,
                                        .name = "Player " + services.deviceId.substr(0, 4)});
    }
    Services::Install(std::move(services));
    emscripten_async_call(StartDevices, nullptr, 0);
}

// The saves' folder, the seeds and the trace.
void StartStorage(void*) {
    WebGame& g = G();
    const app::Options& o = g.options;
    if (gReplay) {
        // Watching a game never touches the player's saves: a folder in memory, kept nowhere.
        Storage::EnsureFolder(kReplayFolder);
        Storage::SetDataPath(kReplayFolder);
    } else {
        Storage::SetDataPath(WebStorage::DATA_FOLDER);
        Storage::RemoveStaleTemporaries(WebStorage::DATA_FOLDER, StoreFiles::GAME_FILES);
        WebStorage::Attach();
    }
    // A frame only queues its saves; they are written in the task after it.
    WebStorage::WriteAfterFrames();
    Random::Seed(o.seed ? *o.seed : Random::EntropySeed());
    // The dice have a stream of their own, seeded per game; the seed given replays the first.
    GameSeed::Set(gReplay ? std::optional<uint64_t>(gReplay->Seed) : o.seed);
    if (o.trace) {
        Trace::SetSink(app::PrintTrace);
    }
    emscripten_async_call(StartServices, nullptr, 0);
}

}  // namespace

namespace {

// The settings, in a task after the runtime's own start (the command line's parser is large
// code, compiled on its first call).
void ReadStart(void*) {
    WebGame& g = G();
    g.options = ReadSettings(QueryArgs());
    Assets::SetRoot(kAssetFolder);
    gReplay = ReadReplay(g.options.replay);
    emscripten_async_call(StartStorage, nullptr, 0);
}

}  // namespace

int main() {
    emscripten_set_immediate(ReadStart, nullptr);
    return 0;
}
