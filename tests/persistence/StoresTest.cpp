// The settings and running-game stores over real files: defaults, saving at once, the end of a
// game, and damaged files set aside without losing anything readable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "persistence/SaveCodec.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "services/AnalyticsManager.h"
#include "services/LeaderboardManager.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"

using namespace platform;
using testsupport::TempDir;
using testsupport::TraceRecorder;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    return Storage::ReadFile(path).value_or(std::vector<uint8_t>{});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

SessionData SampleSession() {
    SessionData s;
    s.Score = 12;
    s.Rerolls = 2;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            s.State.push_back(
                {std::to_string(x) + "-" + std::to_string(y), false, Enums::DiceColor::NONE, 0});
        }
    }
    s.State[5] = {"2-2", true, Enums::DiceColor::RED, 3};
    s.Unplaced = {{0, Enums::DiceColor::BLUE, 4}, {2, Enums::DiceColor::WILDCARD, 0}};
    return s;
}

class StoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        Storage::SetDataPath(dir.Path());
        Services::Install(MakeDesktopServices({.dataFolder = dir.Path()}));
    }
    void TearDown() override {
        engine.reset();
        Services::Reset();
    }
    // A fresh launch: a new engine and new stores reading the folder.
    void Launch() {
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{});
        Scene::CreateGameObject("SaveManager")->AddComponent<SaveManager>();
        Scene::CreateGameObject("SessionManager")->AddComponent<SessionManager>();
        Scene::CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        Scene::CreateGameObject("LeaderboardManager")->AddComponent<LeaderboardManager>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(1.0f / 60.0f);
        }
    }
    std::string SavePath() const { return dir.File("save.dat"); }
    std::string SessionPath() const { return dir.File("session.dat"); }

    TempDir dir;
    TraceRecorder trace;
    std::unique_ptr<Engine> engine;
};

TEST_F(StoresTest, SettingsStartAtTheirDefaultsAndEveryToggleIsSavedAtOnce) {
    Launch();
    EXPECT_EQ(SaveManager::Instance->Data, SaveData{});
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    SaveManager::Instance->ToggleSound(false);
    EXPECT_TRUE(Audio::SoundMuted());
    SaveManager::Instance->ToggleColorblind(true);
    SaveManager::Instance->ToggleHaptics(false);
    Launch();
    const SaveData& d = SaveManager::Instance->Data;
    EXPECT_TRUE(d.SoundMuted);
    EXPECT_FALSE(d.MusicMuted);
    EXPECT_TRUE(d.DisableHaptics);
    EXPECT_FALSE(d.DisableScreenshake);
    EXPECT_TRUE(d.Colorblind);
    // The mute flags reach the audio as the store wakes.
    EXPECT_TRUE(Audio::SoundMuted());
    EXPECT_FALSE(Audio::MusicMuted());
}

TEST_F(StoresTest, TheEndOfAGameUpdatesTheBestScoreAndAsksForAReviewOnlyAbove150) {
    struct Case {
        int highScore;
        int score;
        bool saved;
        bool review;
    };
    const Case cases[] = {
        {0, 0, false, false},                              // a score of 0 never changes the file
        {0, 12, true, false},                              // the first scoring game sets the best
        {40, 40, false, false},                            // equal is not a new best
        {0, 150, true, false},                             // exactly 150 asks for nothing
        {0, 151, true, true},   {200, 180, false, false},  // above 150 but not a new best
    };
    for (const Case& c : cases) {
        std::filesystem::remove(SavePath());
        Launch();
        Frames(3);  // signed in
        SaveManager::Instance->Data.HighScore = c.highScore;
        trace.lines.clear();
        SaveManager::Instance->SubmitScore(c.score);
        Frames(1);
        EXPECT_EQ(std::filesystem::exists(SavePath()), c.saved) << c.score;
        EXPECT_EQ(SaveManager::Instance->Data.HighScore, std::max(c.highScore, c.score));
        std::vector<std::string> events;
        for (const auto& l : trace.Of("analytics")) {
            events.push_back(l.value("event", ""));
        }
        EXPECT_EQ(events.size(), c.saved ? 2u : 1u) << c.score;
        EXPECT_EQ(events[0], "recordGameComplete");
        EXPECT_EQ(trace.Of("review").empty(), !c.review) << c.score;
        EXPECT_EQ(trace.Of("leaderboard").back()["op"], "reportScore");
    }
}

TEST_F(StoresTest, ADamagedSettingsFileIsSetAsideOnceAndTheGameGoesOnWithDefaults) {
    const auto good = EncodeSaveData(SaveData{.HighScore = 77});
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> hostileLength = good;
    hostileLength[22] = 0xFF;  // the library name's length now runs on past the file
    const std::vector<std::vector<uint8_t>> broken = {
        {},  // empty file
        {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm'},
        truncated,
        hostileLength,
        EncodeSessionData(SampleSession()),  // the wrong classes
    };
    for (const auto& bytes : broken) {
        WriteAll(SavePath(), bytes);
        trace.lines.clear();
        Launch();
        EXPECT_EQ(SaveManager::Instance->Data, SaveData{});
        EXPECT_FALSE(std::filesystem::exists(SavePath()));
        EXPECT_EQ(ReadAll(SavePath() + ".corrupt"), bytes);
        const auto log = trace.LogLines();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("save.dat is damaged")) << log[0];
        // The next launch finds no broken file to trip over.
        trace.lines.clear();
        Launch();
        EXPECT_TRUE(trace.LogLines().empty());
    }
    // A readable best score is never lost: it survives launches and later toggles.
    WriteAll(SavePath(), good);
    Launch();
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 77);
    SaveManager::Instance->ToggleMusic(false);
    Launch();
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 77);
}

TEST_F(StoresTest, ARunningGameIsWrittenOnlyWithPointsAndEndsWithItsFile) {
    Launch();
    SessionManager& s = *SessionManager::Instance;
    const SessionData sample = SampleSession();
    s.WriteSession(0, 3, sample.State, sample.Unplaced);
    EXPECT_FALSE(std::filesystem::exists(SessionPath()));
    s.WriteSession(12, 2, sample.State, sample.Unplaced);
    ASSERT_TRUE(std::filesystem::exists(SessionPath()));
    // A later score of 0 leaves the stored game alone.
    s.WriteSession(-1, 0, {}, {});
    Launch();
    SessionManager::Instance->Refresh();
    ASSERT_TRUE(SessionManager::Instance->HasSession);
    EXPECT_EQ(*SessionManager::Instance->Data, sample);
    SessionManager::Instance->EndSession();
    EXPECT_FALSE(std::filesystem::exists(SessionPath()));
    EXPECT_FALSE(SessionManager::Instance->HasSession);
    EXPECT_FALSE(SessionManager::Instance->Data.has_value());
    SessionManager::Instance->Refresh();
    EXPECT_FALSE(SessionManager::Instance->HasSession);
}

TEST_F(StoresTest, AnImpossibleStoredGameIsTreatedLikeAnUnreadableOne) {
    struct Case {
        const char* what;
        void (*spoil)(SessionData&);
    };
    const Case cases[] = {
        {"key off the board", [](SessionData& s) { s.State[0].Key = "0-1"; }},
        {"repeated key", [](SessionData& s) { s.State[1].Key = s.State[0].Key; }},
        {"fifteen records", [](SessionData& s) { s.State.pop_back(); }},
        {"seven deck dice",
         [](SessionData& s) {
             s.Unplaced.clear();
             for (int i = 0; i < 7; ++i) {
                 s.Unplaced.push_back({i % 6, Enums::DiceColor::RED, 1});
             }
         }},
        {"deck slot 6", [](SessionData& s) { s.Unplaced[0].DeckIndex = 6; }},
        {"repeated slot", [](SessionData& s) { s.Unplaced[1].DeckIndex = 0; }},
        {"colour 10",
         [](SessionData& s) { s.State[5].DiceColor = static_cast<Enums::DiceColor>(10); }},
        {"negative score", [](SessionData& s) { s.Score = -4; }},
        {"negative rerolls", [](SessionData& s) { s.Rerolls = -1; }},
    };
    for (const Case& c : cases) {
        SessionData spoilt = SampleSession();
        c.spoil(spoilt);
        WriteAll(SessionPath(), EncodeSessionData(spoilt));
        trace.lines.clear();
        Launch();
        SessionManager::Instance->Refresh();
        EXPECT_FALSE(SessionManager::Instance->HasSession) << c.what;
        EXPECT_FALSE(std::filesystem::exists(SessionPath())) << c.what;
        EXPECT_TRUE(std::filesystem::exists(SessionPath() + ".corrupt")) << c.what;
        ASSERT_EQ(trace.LogLines().size(), 1u) << c.what;
        EXPECT_TRUE(trace.LogLines()[0].starts_with("session.dat is damaged")) << c.what;
    }
    // A pip value the dice cannot show is tolerated and kept.
    SessionData odd = SampleSession();
    odd.State[5].DiceValue = 12;
    WriteAll(SessionPath(), EncodeSessionData(odd));
    Launch();
    SessionManager::Instance->Refresh();
    ASSERT_TRUE(SessionManager::Instance->HasSession);
    EXPECT_EQ(SessionManager::Instance->Data->State[5].DiceValue, 12);
}

TEST_F(StoresTest, AFailedWriteKeepsTheStoredGameThatWasThere) {
    Launch();
    const SessionData sample = SampleSession();
    SessionManager::Instance->WriteSession(12, 2, sample.State, sample.Unplaced);
    const auto before = ReadAll(SessionPath());
    Storage::testing::FailNextWriteAfter(10);
    SessionManager::Instance->WriteSession(30, 1, sample.State, {});
    EXPECT_EQ(ReadAll(SessionPath()), before);
    Launch();
    SessionManager::Instance->Refresh();
    ASSERT_TRUE(SessionManager::Instance->HasSession);
    EXPECT_EQ(SessionManager::Instance->Data->Score, 12);
}

}  // namespace
