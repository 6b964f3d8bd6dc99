// Watching a game from the leaderboard screen: the real scenes, headless, with the game's own data
// folder and the replay feeding real touches; a kept game from the local leaderboard, and any
// player's game from a real shared leaderboard service.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/Probe.h"
#include "app/Script.h"
#include "app/Watcher.h"
#include "game/Enums.h"
#include "game/GameManager.h"
#include "game/GameSeed.h"
#include "persistence/RecordStore.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/render/Assets.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/services/desktop/RemoteLeaderboard.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "server/Games.h"
#include "services/LeaderboardManager.h"
#include "support/LeaderboardService.h"
#include "support/TempDir.h"
#include "ui/LeaderboardBoard.h"
#include "ui/UILeaderboard.h"

namespace {

// Every file of the folder and its bytes (the lock file is the running copy's, not a save).
std::map<std::string, std::vector<uint8_t>> Files(const std::string& folder) {
    // Flushed before the folder is read, so that two snapshots compare finished saves.
    platform::SaveWriter::Flush();
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != platform::Storage::LOCK_FILE) {
            // A file that cannot be read goes in with no bytes rather than being left out, so it
            // still counts as present.
            out[name] =
                platform::Storage::ReadFile(entry.path().string()).value_or(std::vector<uint8_t>{});
        }
    }
    return out;
}

// The names of the files made, changed or removed between the two.
std::vector<std::string> Changed(const std::map<std::string, std::vector<uint8_t>>& before,
                                 const std::map<std::string, std::vector<uint8_t>>& after) {
    std::vector<std::string> out;
    // This pass finds new and changed files, the next one removed files, so no name comes out
    // twice. With a and b before, and an unchanged a and a new c after, the result is c, then b.
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != bytes) {
            out.push_back(name);
        }
    }
    for (const auto& [name, bytes] : before) {
        if (!after.contains(name)) {
            out.push_back(name);
        }
    }
    return out;
}

// Whether the leaderboard screen shows this text anywhere.
bool ScreenSays(const std::string& line) {
    const platform::GameObject* screen = platform::Scene::Find("Leaderboard Screen");
    if (screen == nullptr) {
        return false;
    }
    for (const auto* text : screen->GetComponentsInChildren<platform::TextRenderer>()) {
        // The whole text has to match; a label that merely contains the line does not count.
        if (text->Text() == line) {
            return true;
        }
    }
    return false;
}

// Resolves the same "button:" target that a script's tap uses, so a true answer means the tap has
// something to hit. The error text is dropped because callers poll this while they wait.
bool HasButton(const std::string& text) {
    std::string error;
    return app::Probe::ResolveTarget("button:" + text, error).has_value();
}

// Holds an engine, a driver and a watcher wired together as one running game. A derived fixture
// that needs other services overrides SetUp and calls Start with its own set, instead of calling
// this SetUp, which would start the game with the plain desktop services.
class WatchTest : public ::testing::Test {
protected:
    void SetUp() override { Start(platform::MakeDesktopServices({.dataFolder = dir.Path()})); }
    void Start(platform::Services::Set services) {
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
        // The data path and services are set before the engine starts, so the title scene already
        // runs on the test's own folder.
        platform::Storage::SetDataPath(dir.Path());
        platform::Services::Install(std::move(services));
        platform::Random::Seed(1);
        // A fixed seed for the game, cleared again in TearDown so that it does not reach the next
        // test.
        GameSeed::Set(11);
        engine = std::make_unique<platform::Engine>(platform::EngineConfig{.audio = &audio});
        Scenes::RegisterAll();
        engine->Start(static_cast<int>(Enums::Scene::TITLE));
        // The hook is static and captures this fixture, so TearDown has to clear it before the
        // fixture goes away.
        LeaderboardManager::Watch = [this](const Record& r) { return watcher.Request(r); };
        driver = std::make_unique<app::Driver>(*engine, [](const std::string&) {});
        // The watcher steps ahead of each driver frame, so the touches it feeds are in place when
        // that frame runs.
        driver->SetBeforeFrame([this] { watcher.Step(); });
    }
    void TearDown() override {
        // Taken down in reverse: the hook that points at the watcher, then the driver that refers
        // to the engine, then the engine, and the services last.
        LeaderboardManager::Watch = nullptr;
        driver.reset();
        engine.reset();
        GameSeed::Set(std::nullopt);
        platform::Services::Reset();
    }
    void Run(const std::string& script) {
        const app::ParsedScript parsed = app::ParseScript(script);
        // A failed ASSERT leaves just this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const app::DriverResult result = driver->Run(parsed);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }
    // Runs frames until `done` (answers from a service come in between frames), for at most
    // twenty seconds.
    bool FramesUntil(const std::function<bool()>& done) {
        // The limit is in real time and not in frames, because a service's answer does not depend
        // on how fast frames run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is asked before the clock, so one that already holds runs no frame and
        // succeeds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Run("frames 1");
        }
        return true;
    }
    // Plays the watched game to its end; the score its game over showed, -1 if none.
    int WatchToTheEnd() {
        int frames = 0;
        int finalScore = -1;
        // The cap of 200,000 frames ends the loop if a replay gets stuck; the result is then
        // whatever was last noted, or -1.
        while (watcher.Active() && frames++ < 200'000) {
            Run("frames 1");
            // Asked again after the frame, since that frame may have ended the watch and given the
            // player's folder back. While the watch lasts, the data path must be somewhere else.
            if (watcher.Active()) {
                EXPECT_NE(platform::Storage::DataPath(), dir.Path());
            }
            // Read in the loop because the watched game's scene is gone once the watcher has
            // finished. Each game over frame writes the values anew, and the last one stays.
            if (GameManager::Instance != nullptr &&
                GameManager::Instance->GetCurrentState() == Enums::State::GAME_OVER) {
                finalScore = GameManager::Instance->Score;
                watchedRecord = GameManager::Instance->GameRecord.ToText();
            }
        }
        return finalScore;
    }
    // Expects to start from the title. A kept game is read locally, so the watcher has to be
    // active one frame after the tap, with no waiting for an answer.
    void OpenLeaderboardAndWatch() {
        Run("frames 30\ntap button:leaderboard\nframes 20");
        ASSERT_TRUE(UILeaderboard::IsOpen());
        Run("tap button:Watch\nframes 1");
        ASSERT_TRUE(watcher.Active());
    }

    // Members are destroyed in reverse order, so the folder outlives everything that may write to
    // it, and the audio recorder outlives the engine that holds its address.
    testsupport::TempDir dir;
    platform::RecordingAudioBackend audio;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<app::Driver> driver;
    app::Watcher watcher;
    // The record's text at the last game over WatchToTheEnd saw, for comparing the moves as well
    // as the score.
    std::string watchedRecord;
};

// Plays one game, snapshots the player's folder, then watches that game twice: once to its end and
// once broken off. After both, the folder must equal the snapshot.
TEST_F(WatchTest, AKeptGamePlaysToItsEndAndThePlayersFilesStayByteForByte) {
    Run("frames 10\ntap button:Play\nuntil PLAY\nautoplay");
    const int played = app::Probe::Dump()["score"];
    ASSERT_GT(played, 0);
    const std::vector<RecordStore::Kept> kept = RecordStore::LoadKept();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].score, played);
    // Back at the title before the snapshot, so that leaving the player's own game is not mistaken
    // for a change made by the watch.
    platform::SceneManager::LoadSceneNow(static_cast<int>(Enums::Scene::TITLE));
    const auto before = Files(dir.Path());
    // Shows that the snapshot really holds the saves; comparing two empty folders would prove
    // nothing.
    ASSERT_TRUE(before.contains("save.dat"));
    ASSERT_TRUE(before.contains("records.dat"));

    OpenLeaderboardAndWatch();
    // Played to its end in a folder of its own, the scene's real game reaching the same score.
    EXPECT_EQ(WatchToTheEnd(), played);
    EXPECT_FALSE(watcher.Active());
    EXPECT_EQ(watcher.Failure(), "");
    EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
    Run("frames 30");
    EXPECT_EQ(app::Probe::Dump()["scene"], "TITLE");
    EXPECT_EQ(Changed(before, Files(dir.Path())), std::vector<std::string>{});

    // Escape part way through: back at the title, still nothing changed, and the next game
    // the player starts is a game of their own, not the watched one's dice.
    OpenLeaderboardAndWatch();
    Run("until PLAY\nframes 200");
    // The watch must still be running here, or Escape would have nothing to break off.
    ASSERT_TRUE(watcher.Active());
    // The key reaches the watcher as the window loop gives it: in before the frame.
    platform::Input::KeyDown(platform::Key::ESCAPE);
    // Called directly because this frame does not go through the driver, whose before-frame hook
    // makes this call otherwise.
    watcher.Step();
    engine->Frame(app::Driver::FRAME_TIME);
    platform::Input::BeginFrame();
    Run("frames 30");
    EXPECT_FALSE(watcher.Active());
    EXPECT_EQ(app::Probe::Dump()["scene"], "TITLE");
    EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
    EXPECT_EQ(Changed(before, Files(dir.Path())), std::vector<std::string>{});
    Run("tap button:Play\nuntil PLAY");
    ASSERT_NE(GameManager::Instance, nullptr);
    // A different seed shows that the replay's seed was not left behind for the player's next
    // game.
    EXPECT_NE(GameManager::Instance->GameRecord.Seed, kept[0].record.Seed);
}

// The player's own game on a real shared board: played by the scene, sent by the game's end,
// read back from the board and watched by its record's id.
class SharedWatchTest : public WatchTest {
protected:
    void SetUp() override {
        // The service comes first because its URL goes into the client's settings. Its database
        // has a folder of its own, so comparing the player's folder does not pick up the service's
        // writes.
        service.emplace(db.File("boards.db"), 0);
        platform::Services::Set services =
            platform::MakeDesktopServices({.dataFolder = dir.Path()});
        // Just the games service is replaced; the rest of the set stays the plain desktop one.
        services.games = platform::MakeRemoteLeaderboard({.url = service->Url(),
                                                          .dataFolder = dir.Path(),
                                                          .deviceId = std::string(31, '0') + "9",
                                                          .name = "Player 0000"});
        Start(std::move(services));
    }
    void TearDown() override {
        // The game goes down before the service it talks to. The reset does nothing if the test
        // has already stopped the service.
        WatchTest::TearDown();
        service.reset();
    }
    // Waits for the buttons themselves and not for a fixed number of frames, since the rows come
    // from a service that answers in its own time.
    void OpenSharedBoard() {
        Run("frames 30");
        ASSERT_TRUE(FramesUntil([] { return HasButton("leaderboard"); }));
        Run("tap button:leaderboard");
        ASSERT_TRUE(FramesUntil([] { return HasButton("Watch"); }));
    }

    // Declared before the service, so the service is destroyed first and its database folder after
    // it.
    testsupport::TempDir db;
    std::optional<testsupport::LeaderboardService> service;
};

TEST_F(SharedWatchTest, AnEntryOfTheSharedBoardIsWatchedToTheSameScoreOrSaysWhyNot) {
    Run("frames 10\ntap button:Play\nuntil PLAY\nautoplay");
    const int played = app::Probe::Dump()["score"];
    ASSERT_NE(GameManager::Instance, nullptr);
    // Copied while the player's game is still the current one; loading the title below ends that.
    const std::string record = GameManager::Instance->GameRecord.ToText();
    ASSERT_TRUE(FramesUntil([&] { return service->Top().size() == 1; }));
    ASSERT_EQ(service->Top()[0].score, played);
    platform::SceneManager::LoadSceneNow(static_cast<int>(Enums::Scene::TITLE));
    // Waits until no report is left to send. Otherwise the outbox could empty during the watch and
    // show up as a changed file.
    ASSERT_TRUE(FramesUntil([&] {
        const auto outbox = platform::Storage::ReadFile(dir.File("leaderboard.outbox"));
        return !outbox || outbox->empty();
    }));
    const auto before = Files(dir.Path());

    OpenSharedBoard();
    Run("tap button:Watch");
    // The record has to be fetched first, so the watcher starts some frames after the tap.
    ASSERT_TRUE(FramesUntil([&] { return watcher.Active(); }));
    EXPECT_EQ(WatchToTheEnd(), played);
    EXPECT_EQ(watcher.Failure(), "");
    // Equal record text is a stronger check than an equal score, which two different games could
    // share.
    EXPECT_EQ(watchedRecord, record);
    Run("frames 30");
    EXPECT_EQ(app::Probe::Dump()["scene"], "TITLE");
    EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
    EXPECT_EQ(Changed(before, Files(dir.Path())), std::vector<std::string>{});

    // The service gone between the board and the tap: one line, and the board stays.
    OpenSharedBoard();
    // Stopped after the rows are on screen, so the tap still finds its button and it is the fetch
    // of the record that fails.
    service.reset();
    Run("tap button:Watch");
    ASSERT_TRUE(FramesUntil([] { return ScreenSays("Could not fetch this game."); }));
    EXPECT_TRUE(UILeaderboard::IsOpen());
    EXPECT_FALSE(watcher.Active());
    EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
}

// A shared board whose entry's record is what each case says.
class OneEntryBoard final : public platform::GamesService {
public:
    // An empty optional plays the part of a failed fetch; any text is handed to the game as it is.
    explicit OneEntryBoard(std::optional<std::string> text) : _text(std::move(text)) {}
    void SignIn(std::function<void(bool, const std::string&)> done) override {
        // The callbacks run inside the calls themselves, so the cases need just a few fixed frames
        // and no waiting.
        done(true, "Authenticated");
    }
    bool IsSignedIn() const override { return true; }
    void ReportScore(int, const std::string&, std::function<void(bool)>) override {}
    void ShowLeaderboard(const std::string&) override {}
    bool HasLeaderboardScreen() const override { return false; }
    void LoadScores(const std::string&,
                    std::function<void(std::vector<platform::LeaderboardEntry>)> done) override {
        // One row with a made-up record id. LoadRecord ignores the id, and the score of 12 need
        // not match the record behind it.
        done({{.score = 12, .date = "", .rank = 1, .recordId = std::string(32, 'a')}});
    }
    void LoadRecord(const std::string&,
                    std::function<void(std::optional<std::string>)> done) override {
        done(_text);
    }

private:
    std::optional<std::string> _text;
};

class UnwatchableTest : public WatchTest {
protected:
    // Left empty because each case starts the game itself with its own board. TearDown therefore
    // also runs once more after the last case, when its pointers are already null.
    void SetUp() override {}
};

TEST_F(UnwatchableTest, ARecordThatCannotBeFetchedOrReplayedIsOneLineAndTheBoardStays) {
    Record otherRules = servertest::PlayGame(3).record;
    // A legal game marked with another rules version, so the version is the one thing wrong with
    // it.
    otherRules.RulesVersion += 100;
    Record illegal = servertest::PlayGame(3).record;
    // The first move is put in twice: m0, m1, m2 becomes m0, m0, m1, m2. The text still parses as
    // a record, but the repeated move cannot be played. The game needs at least one move for this
    // position to exist.
    illegal.Moves.insert(illegal.Moves.begin() + 1, illegal.Moves[0]);
    const struct {
        std::optional<std::string> text;
        std::string line;
    } cases[] = {
        {std::nullopt, "Could not fetch this game."},
        {"not a record", "This game cannot be watched."},
        {otherRules.ToText(), "Played under other rules."},
        {illegal.ToText(), "This game does not replay."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        platform::Services::Set services =
            platform::MakeDesktopServices({.dataFolder = dir.Path()});
        services.games = std::make_shared<OneEntryBoard>(c.text);
        Start(std::move(services));
        Run("frames 30\ntap button:leaderboard\nframes 20\ntap button:Watch\nframes 5");
        EXPECT_TRUE(ScreenSays(c.line));
        EXPECT_TRUE(UILeaderboard::IsOpen());
        EXPECT_FALSE(watcher.Active());
        EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
        // Called by hand so that the next case's Start begins without the former engine, driver
        // and services.
        TearDown();
    }
}

TEST(OfferWatchTest, EachRowTakesTheNewestUntakenKeptGameOfItsScore) {
    const auto game = [](uint64_t seed, int score) {
        Record r;
        r.Seed = seed;
        return RecordStore::Kept{.record = r, .score = score};
    };
    // Oldest first, as records.dat keeps them; -1 is a game of rules this build does not know.
    const std::vector<RecordStore::Kept> kept = {game(1, 50), game(2, 80), game(3, 50),
                                                 game(4, -1)};
    // Three rows of 50 meet two kept games of 50, so one row has to go without. The row of -1 must
    // not be paired with the kept game whose score is -1.
    std::vector<LeaderboardRow> rows = {{.score = 80}, {.score = 50}, {.score = 50},
                                        {.score = 50}, {.score = 30}, {.score = -1}};
    std::vector<uint64_t> watched;
    OfferWatch(rows, kept, [&](const Record& r) {
        watched.push_back(r.Seed);
        return std::string();
    });
    for (LeaderboardRow& row : rows) {
        if (row.action) {
            EXPECT_EQ(row.actionText, "Watch");
            row.action();
        } else {
            // 0 marks a row that got no button; no game above has that seed.
            watched.push_back(0);
        }
    }
    // The row of 80 takes seed 2. The rows of 50 take seed 3, the newer, then seed 1, then
    // nothing. 30 has no game, and -1 is not offered.
    EXPECT_EQ(watched, (std::vector<uint64_t>{2, 3, 1, 0, 0, 0}));
}

}  // namespace
