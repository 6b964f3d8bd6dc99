// The settings and running-game stores over real files: defaults, saving at once, the end of a
// game, damaged files and impossible games set aside without losing anything, and whatever cannot
// be read left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "persistence/SaveCodec.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"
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
namespace nrbf = platform::nrbf;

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
    // Each bad start keeps its own copy, numbered after the older ones; the newest few stay.
    std::vector<std::string> kept;
    for (const auto& bytes : broken) {
        WriteAll(SavePath(), bytes);
        trace.lines.clear();
        Launch();
        EXPECT_EQ(SaveManager::Instance->Data, SaveData{});
        EXPECT_FALSE(std::filesystem::exists(SavePath()));
        const std::string name =
            kept.empty() ? "save.dat.corrupt" : "save.dat.corrupt." + std::to_string(kept.size());
        kept.push_back(name);
        EXPECT_EQ(ReadAll(dir.File(name)), bytes);
        const auto log = trace.LogLines();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("save.dat is damaged")) << log[0];
        EXPECT_NE(log[0].find("kept as " + name + ","), std::string::npos) << log[0];
        // The next launch finds no broken file to trip over.
        trace.lines.clear();
        Launch();
        EXPECT_TRUE(trace.LogLines().empty());
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(std::filesystem::exists(dir.File(kept[i])),
                  i + Storage::KEPT_ASIDE >= kept.size())
            << kept[i];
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

// Renames one class or library in a stream the game wrote, as another program might write it.
std::vector<uint8_t> Renamed(const SessionData& session, const std::string& from,
                             const std::string& to) {
    nrbf::ReadResult stream = nrbf::ReadStream(EncodeSessionData(session));
    for (std::string& library : stream.Content.Libraries) {
        if (library == from) {
            library = to;
        }
    }
    for (nrbf::ClassLayout& layout : stream.Content.Layouts) {
        if (layout.Name == from) {
            layout.Name = to;
        }
    }
    return nrbf::WriteStream(stream.Content);
}

TEST_F(StoresTest, AnImpossibleStoredGameIsTreatedLikeADamagedOne) {
    struct Case {
        const char* what;
        std::function<void(SessionData&)> spoil;
        // Otherwise the spoilt session as the game encodes it.
        std::function<std::vector<uint8_t>(const SessionData&)> bytes = EncodeSessionData;
    };
    const auto rename = [](std::string from, std::string to) {
        return [from, to](const SessionData& s) { return Renamed(s, from, to); };
    };
    const auto none = [](SessionData&) {};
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
        // Values that read well and would break the game later.
        {"score 0", [](SessionData& s) { s.Score = 0; }},
        {"score 2147483647, overflowing at the next clear",
         [](SessionData& s) { s.Score = INT_MAX; }},
        {"countdown INT_MIN, overflowing at the next placement",
         [](SessionData& s) {
             s.State[5] = {"2-2", true, Enums::DiceColor::COUNTDOWN, INT_MIN};
         }},
        {"countdown above what the score deals",
         [](SessionData& s) {
             s.Unplaced[0] = {0, Enums::DiceColor::COUNTDOWN, 4};
         }},
        {"slot 5 of a three-slot deck, off screen",
         [](SessionData& s) { s.Unplaced[1].DeckIndex = 5; }},
        {"a board die of colour NONE",
         [](SessionData& s) { s.State[5].DiceColor = Enums::DiceColor::NONE; }},
        {"a deck die of colour NONE",
         [](SessionData& s) { s.Unplaced[0].DiceColor = Enums::DiceColor::NONE; }},
        {"more rerolls than a game wins", [](SessionData& s) { s.Rerolls = INT_MAX; }},
        // Names other than the game's own.
        {"root class", none, rename("SessionData", "Session")},
        {"item class", none, rename("BoardState", "Tile")},
        {"enum type", none, rename("Enums+DiceColor", "Enums+Colour")},
        {"library", none, rename(SAVE_LIBRARY_NAME, "Assembly-CSharp, Version=1.0.0.0")},
    };
    for (const Case& c : cases) {
        SessionData spoilt = SampleSession();
        c.spoil(spoilt);
        const std::vector<uint8_t> bytes = c.bytes(spoilt);
        WriteAll(SessionPath(), bytes);
        trace.lines.clear();
        Launch();
        SessionManager::Instance->Refresh();
        EXPECT_FALSE(SessionManager::Instance->HasSession) << c.what;
        EXPECT_FALSE(std::filesystem::exists(SessionPath())) << c.what;
        ASSERT_EQ(trace.LogLines().size(), 1u) << c.what;
        const std::string line = trace.LogLines()[0];
        EXPECT_TRUE(line.starts_with("session.dat is damaged")) << line;
        const std::string kept = line.substr(line.find("kept as ") + 8);
        EXPECT_EQ(ReadAll(dir.File(kept.substr(0, kept.find(',')))), bytes) << line;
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

// Things in the data folder that are not the game's files, or that the game may not read: each
// is left exactly as it is, the launch never waits on it, the game goes on with defaults, and
// nothing is written over it (or removed) for the rest of the launch.
TEST_F(StoresTest, WhatCannotBeReadIsLeftAloneAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string&, const std::vector<uint8_t>&)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"no read permission",
         [](const std::string& path, const std::vector<uint8_t>& good) {
             WriteAll(path, good);
             fs::permissions(path, fs::perms::owner_write);
             if (::geteuid() == 0) {
                 Storage::testing::FailNextRead(EACCES);  // root reads everything
             }
         },
         "Permission denied"},
        {"an I/O error",
         [](const std::string& path, const std::vector<uint8_t>& good) {
             WriteAll(path, good);
             Storage::testing::FailNextRead(EIO);
         },
         "Input/output error"},
        {"a named pipe",
         [](const std::string& path, const std::vector<uint8_t>&) {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "it is a named pipe"},
        {"a folder",
         [](const std::string& path, const std::vector<uint8_t>& good) {
             fs::create_directory(path);
             WriteAll(path + "/inside", good);
         },
         "it is a folder"},
        {"a device",
         [](const std::string& path, const std::vector<uint8_t>&) {
             fs::create_symlink("/dev/zero", path);
         },
         "it is a device"},
    };
    const SessionData sample = SampleSession();
    const auto savedGood = EncodeSaveData(SaveData{.HighScore = 50});
    const auto sessionGood = EncodeSessionData(sample);
    // What is at the name: its kind, and the bytes of a regular file.
    const auto look = [](const std::string& path) {
        std::error_code ec;
        const auto kind = fs::symlink_status(path, ec).type();
        // Read past the store's own reading, which a test may have made to fail.
        std::vector<uint8_t> bytes;
        if (kind == fs::file_type::regular) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        return std::pair{kind, bytes};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {SavePath(), SessionPath()}) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
        c.plant(SavePath(), savedGood);
        const auto saveBefore = look(SavePath());
        trace.lines.clear();
        Launch();
        EXPECT_EQ(SaveManager::Instance->Data, SaveData{});
        SaveManager::Instance->ToggleMusic(false);
        SaveManager::Instance->SubmitScore(80);
        EXPECT_EQ(SaveManager::Instance->Data.HighScore, 80) << "the game goes on in memory";
        EXPECT_EQ(look(SavePath()), saveBefore);
        ASSERT_EQ(trace.LogLines().size(), 1u);
        EXPECT_EQ(trace.LogLines()[0], std::string("save.dat cannot be read (") + c.reason +
                                           "); left as it is, using the default settings "
                                           "without saving them");

        c.plant(SessionPath(), sessionGood);
        const auto sessionBefore = look(SessionPath());
        trace.lines.clear();
        SessionManager& s = *SessionManager::Instance;
        s.Refresh();
        EXPECT_FALSE(s.HasSession);
        s.WriteSession(30, 1, sample.State, sample.Unplaced);
        s.EndSession();
        s.Refresh();
        EXPECT_EQ(look(SessionPath()), sessionBefore);
        ASSERT_EQ(trace.LogLines().size(), 1u) << "said once";
        EXPECT_EQ(trace.LogLines()[0], std::string("session.dat cannot be read (") + c.reason +
                                           "); left as it is, starting without a stored game "
                                           "and storing none");
        EXPECT_FALSE(fs::exists(SavePath() + ".corrupt"));
        EXPECT_FALSE(fs::exists(SessionPath() + ".corrupt"));
    }
    // Once readable again, the next launch finds the player's best score where it was.
    fs::remove_all(SavePath());
    WriteAll(SavePath(), savedGood);
    Launch();
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 50);
}

TEST_F(StoresTest, EndingAGameRemovesItsFileForGood) {
    Launch();
    const SessionData sample = SampleSession();
    SessionManager::Instance->WriteSession(12, 2, sample.State, sample.Unplaced);
    ASSERT_TRUE(std::filesystem::exists(SessionPath()));
    const uint64_t syncs = Storage::testing::FolderSyncs();
    SessionManager::Instance->EndSession();
    EXPECT_FALSE(std::filesystem::exists(SessionPath()));
    // The removal is synced like a replace: a power cut now cannot bring the game back.
    EXPECT_EQ(Storage::testing::FolderSyncs(), syncs + 1);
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

namespace {

// Game over as the game does it: the score submitted, then the stored game ended.
class GameOverTest : public StoresTest {
protected:
    // A launch with a stored game of `score` points, signed in to the leaderboard.
    void LaunchWithStoredGame(int score) {
        Launch();
        Frames(3);
        const SessionData sample = SampleSession();
        SessionManager::Instance->WriteSession(score, 2, sample.State, sample.Unplaced);
    }
    size_t LeaderboardEntries() const {
        const auto bytes = Storage::ReadFile(dir.File("leaderboard.dat"));
        return bytes ? static_cast<size_t>(std::count(bytes->begin(), bytes->end(), '\n')) : 0;
    }
    // The next launch's title screen: is the game offered again?
    bool Resumed() {
        Services::Reset();
        Services::Install(MakeDesktopServices({.dataFolder = dir.Path()}));
        Launch();
        Frames(3);
        SessionManager::Instance->Refresh();
        return SessionManager::Instance->HasSession;
    }
};

// Killed after the score went out but before the stored game's removal landed: the next launch
// keeps the score and neither resumes nor submits the game a second time.
TEST_F(GameOverTest, AGameKilledBetweenItsSubmissionAndItsRemovalIsNotPlayedOrSubmittedAgain) {
    LaunchWithStoredGame(44);
    SaveManager::Instance->SubmitScore(44);
    Frames(1);
    ASSERT_EQ(LeaderboardEntries(), 1u);
    // The kill: the stored game is still there. The best score is lost too, as if save.dat's
    // write had not landed either.
    std::filesystem::remove(SavePath());
    EXPECT_FALSE(Resumed());
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 44) << "the ended game's score is kept";
    EXPECT_FALSE(std::filesystem::exists(SessionPath()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("session.end")));
    EXPECT_EQ(LeaderboardEntries(), 1u);
    size_t completions = 0;
    for (const auto& line : trace.Of("analytics")) {
        completions += line.value("event", "") == "recordGameComplete" ? 1 : 0;
    }
    EXPECT_EQ(completions, 1u) << "one completion event for one game";
    const auto stored = DecodeSaveData(ReadAll(SavePath()));
    ASSERT_TRUE(stored.Ok());
    EXPECT_EQ(stored.Value->HighScore, 44);
}

// The mark is only for the game it was made with: one left beside a later game (its removal
// did not land) never ends that game.
TEST_F(GameOverTest, AStaleMarkBesideALaterGameIsDropped) {
    LaunchWithStoredGame(44);
    SaveManager::Instance->SubmitScore(44);
    const SessionData sample = SampleSession();
    SessionManager::Instance->WriteSession(5, 3, sample.State, {});  // the next game
    EXPECT_TRUE(Resumed());
    EXPECT_EQ(SessionManager::Instance->Data->Score, 5);
    EXPECT_FALSE(std::filesystem::exists(dir.File("session.end")));
}

// On a full disk the score cannot be kept: the stored game stays, so the next launch (with room
// again) finishes it, and only then is it submitted.
TEST_F(GameOverTest, OnAFullDiskTheStoredGameStaysUntilItsScoreIsKept) {
    LaunchWithStoredGame(44);
    Storage::testing::SetDiskFull(true);
    SaveManager::Instance->SubmitScore(44);
    SessionManager::Instance->EndSession();
    Frames(1);
    Storage::testing::SetDiskFull(false);
    EXPECT_EQ(LeaderboardEntries(), 0u);
    // Back on the title in the same launch, the ended game is not played again.
    SessionManager::Instance->Refresh();
    EXPECT_FALSE(SessionManager::Instance->HasSession);
    EXPECT_TRUE(std::filesystem::exists(SessionPath()));
    ASSERT_TRUE(Resumed()) << "the game is not lost";
    EXPECT_EQ(SessionManager::Instance->Data->Score, 44);
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 0);
    SaveManager::Instance->SubmitScore(44);
    SessionManager::Instance->EndSession();
    Frames(1);
    EXPECT_EQ(LeaderboardEntries(), 1u);
    EXPECT_FALSE(Resumed());
    EXPECT_EQ(SaveManager::Instance->Data.HighScore, 44);
}

}  // namespace
