// The game's own soak test: the autoplay bot plays whole seeded games to game over through real
// touches, and the game's invariants are checked after every frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Driver.h"
#include "app/Script.h"
#include "game/Board.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "game/Util.h"
#include "persistence/SaveManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// Runs four seeded games through the app driver and looks for a broken game rule after each frame
// the driver plays. Check is hooked in as the driver's after-frame call; it stores the first
// broken rule as text with its frame number, and the test reads that text once the run has ended.
// The last score and last seen game carry over from frame to frame, so one Watch serves one game
// and a new one is made for each seed.
struct Watch {
    int lastScore = 0;
    int frames = 0;
    const GameManager* seenGame = nullptr;
    std::string failure;

    void Check() {
        ++frames;
        const GameManager* game = GameManager::Instance;
        // The first failure sticks: later frames are still counted, but nothing is checked and the
        // text is not overwritten.
        if (game == nullptr || !failure.empty()) {
            return;
        }
        auto fail = [&](const std::string& what) {
            failure = "frame " + std::to_string(frames) + ": " + what;
        };
        // A scene loaded at the end of a frame opens its game in the next one.
        const bool justLoaded = game != seenGame;
        // Updated before the empty-stack test, so a new game gets one frame of grace. The same
        // game with an empty stack a frame later fails.
        seenGame = game;
        if (justLoaded && game->States.empty()) {
            return;
        }
        if (game->States.empty() || game->States.front() != Enums::State::PLAY) {
            return fail("the state stack lost PLAY at its bottom");
        }
        if (game->Score < lastScore) {
            return fail("the score fell");
        }
        lastScore = game->Score;
        if (DicePooler::Instance != nullptr) {
            const auto& dice = DicePooler::Instance->Dices;
            if (dice.size() > 22) {
                return fail("more than 22 dice in the pool");
            }
            int wildcards = 0, clearAlls = 0;
            // A comparison adds 0 or 1, so one pass counts both faces.
            for (const Dice* d : DicePooler::Instance->GetActive()) {
                wildcards += d->Color == Enums::DiceColor::WILDCARD;
                clearAlls += d->Color == Enums::DiceColor::CLEAR_ALL;
            }
            if (wildcards > 1 || clearAlls > 1) {
                std::string who;
                // The second walk runs just on failure, to name the special dice and what state
                // they are in.
                for (const Dice* d : DicePooler::Instance->GetActive()) {
                    if (Util::IsSpecialDice(d->Color) && d->Color != Enums::DiceColor::COUNTDOWN) {
                        who += std::string(Enums::Name(d->Color)) + (d->Placed ? " placed" : "") +
                               (d->Appearing ? " appearing" : "") +
                               (d->Shattering ? " shattering" : "") + "; ";
                    }
                }
                return fail("two wildcard or clear-all faces at once: " + who);
            }
        }
        if (Board::Instance != nullptr && !Board::Instance->State().empty()) {
            const auto expected = Rules::EmptyRecord();
            const auto& record = Board::Instance->State();
            for (size_t i = 0; i < record.size() && i < expected.size(); ++i) {
                // The size test sits inside the loop so that a record of the wrong length fails at
                // its first entry, while the loop bounds keep both indexes in range.
                if (record.size() != 16 || record[i].Key != expected[i].Key) {
                    return fail("the board record is out of key order");
                }
            }
        }
    }
};

TEST(SoakTest, SeededGamesPlayToGameOverKeepingEveryInvariant) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A new folder for each seed: the best-score check below holds because no earlier game's
        // save is there to beat.
        testsupport::TempDir dir;
        Assets::SetRoot(OZRITH_TEST_ASSETS);
        Storage::SetDataPath(dir.Path());
        Services::Install(MakeDesktopServices({.dataFolder = dir.Path()}));
        Random::Seed(seed);
        // Declared outside the engine's block, so the recorder and the watch outlive the engine
        // and driver that refer to them.
        RecordingAudioBackend audio;
        Watch watch;
        {
            Engine engine(EngineConfig{.audio = &audio});
            Scenes::RegisterAll();
            engine.Start(static_cast<int>(Enums::Scene::TITLE));
            app::Driver driver(engine, [](const std::string&) {});
            driver.SetAfterFrame([&] { watch.Check(); });
            // The 120 frames after the bot's game keep the checks running on the game over screen
            // too.
            const auto script = app::ParseScript("autoplay\nframes 120\n");
            ASSERT_TRUE(script.ok());
            const app::DriverResult result = driver.Run(script);
            ASSERT_EQ(result.exitCode, 0) << result.error;
            EXPECT_TRUE(watch.failure.empty()) << watch.failure;
            ASSERT_NE(GameManager::Instance, nullptr);
            EXPECT_EQ(GameManager::Instance->GetCurrentState(), Enums::State::GAME_OVER);
            const int score = GameManager::Instance->Score;
            EXPECT_GT(score, 0);
            // Game over stores the best score and ends the stored game.
            EXPECT_EQ(SaveManager::Instance->Data.HighScore, score);
            EXPECT_FALSE(std::filesystem::exists(dir.File("session.dat")));
        }
        Services::Reset();
    }
}

}  // namespace
