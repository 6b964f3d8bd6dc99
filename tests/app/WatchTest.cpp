// Watching a kept game from the leaderboard screen: the real scenes, headless, with the game's
// own data folder, the local leaderboard and the replay feeding real touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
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
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "services/LeaderboardManager.h"
#include "support/TempDir.h"
#include "ui/LeaderboardBoard.h"
#include "ui/UILeaderboard.h"

namespace {

// Every file of the folder and its bytes (the lock file is the running copy's, not a save).
std::map<std::string, std::vector<uint8_t>> Files(const std::string& folder) {
    platform::SaveWriter::Flush();
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != platform::Storage::LOCK_FILE) {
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

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
        platform::Storage::SetDataPath(dir.Path());
        platform::Services::Install(platform::MakeDesktopServices({.dataFolder = dir.Path()}));
        platform::Random::Seed(1);
        GameSeed::Set(11);
        engine = std::make_unique<platform::Engine>(platform::EngineConfig{.audio = &audio});
        Scenes::RegisterAll();
        engine->Start(static_cast<int>(Enums::Scene::TITLE));
        LeaderboardManager::Watch = [this](const Record& r) { watcher.Request(r); };
        driver = std::make_unique<app::Driver>(*engine, [](const std::string&) {});
        driver->SetBeforeFrame([this] { watcher.Step(); });
    }
    void TearDown() override {
        LeaderboardManager::Watch = nullptr;
        driver.reset();
        engine.reset();
        GameSeed::Set(std::nullopt);
        platform::Services::Reset();
    }
    void Run(const std::string& script) {
        const app::ParsedScript parsed = app::ParseScript(script);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const app::DriverResult result = driver->Run(parsed);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }
    void OpenLeaderboardAndWatch() {
        Run("frames 30\ntap button:leaderboard\nframes 20");
        ASSERT_TRUE(UILeaderboard::IsOpen());
        Run("tap button:Watch\nframes 1");
        ASSERT_TRUE(watcher.Active());
    }

    testsupport::TempDir dir;
    platform::RecordingAudioBackend audio;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<app::Driver> driver;
    app::Watcher watcher;
};

TEST_F(WatchTest, AKeptGamePlaysToItsEndAndThePlayersFilesStayByteForByte) {
    Run("frames 10\ntap button:Play\nuntil PLAY\nautoplay");
    const int played = app::Probe::Dump()["score"];
    ASSERT_GT(played, 0);
    const std::vector<RecordStore::Kept> kept = RecordStore::LoadKept();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].score, played);
    platform::SceneManager::LoadSceneNow(static_cast<int>(Enums::Scene::TITLE));
    const auto before = Files(dir.Path());
    ASSERT_TRUE(before.contains("save.dat"));
    ASSERT_TRUE(before.contains("records.dat"));

    OpenLeaderboardAndWatch();
    // Played to its end in a folder of its own, the scene's real game reaching the same score.
    int frames = 0;
    int finalScore = -1;
    bool over = false;
    while (watcher.Active() && frames++ < 200'000) {
        EXPECT_NE(platform::Storage::DataPath(), dir.Path());
        Run("frames 1");
        if (GameManager::Instance != nullptr &&
            GameManager::Instance->GetCurrentState() == Enums::State::GAME_OVER) {
            over = true;
            finalScore = GameManager::Instance->Score;
        }
    }
    EXPECT_FALSE(watcher.Active());
    EXPECT_EQ(watcher.Failure(), "");
    EXPECT_TRUE(over);
    EXPECT_EQ(finalScore, played);
    EXPECT_EQ(platform::Storage::DataPath(), dir.Path());
    Run("frames 30");
    EXPECT_EQ(app::Probe::Dump()["scene"], "TITLE");
    EXPECT_EQ(Changed(before, Files(dir.Path())), std::vector<std::string>{});

    // Escape part way through: back at the title, still nothing changed, and the next game
    // the player starts is a game of their own, not the watched one's dice.
    OpenLeaderboardAndWatch();
    Run("until PLAY\nframes 200");
    ASSERT_TRUE(watcher.Active());
    // The key reaches the watcher as the window loop gives it: in before the frame.
    platform::Input::KeyDown(platform::Key::ESCAPE);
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
    EXPECT_NE(GameManager::Instance->GameRecord.Seed, kept[0].record.Seed);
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
    std::vector<LeaderboardRow> rows = {{.score = 80}, {.score = 50}, {.score = 50},
                                        {.score = 50}, {.score = 30}, {.score = -1}};
    std::vector<uint64_t> watched;
    OfferWatch(rows, kept, [&](const Record& r) { watched.push_back(r.Seed); });
    for (LeaderboardRow& row : rows) {
        if (row.action) {
            EXPECT_EQ(row.actionText, "Watch");
            row.action();
        } else {
            watched.push_back(0);
        }
    }
    EXPECT_EQ(watched, (std::vector<uint64_t>{2, 3, 1, 0, 0, 0}));
}

}  // namespace
