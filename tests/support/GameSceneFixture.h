// The real game scene, headless: launched through the title screen as the app launches it, driven
// by the same script driver as the command line, with helpers that lay out a position directly
// (dice on the board, faces in the deck) so a test can go straight to the move it is about.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/Probe.h"
#include "app/Script.h"
#include "game/Board.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "game/GameSeed.h"
#include "persistence/SaveCodec.h"
#include "persistence/SessionData.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Assets.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"

namespace testsupport {

class GameSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
        platform::Storage::SetDataPath(dir.Path());
        platform::Services::Install(platform::MakeDesktopServices({.dataFolder = dir.Path()}));
    }
    void TearDown() override {
        Close();
        platform::Services::Reset();
    }

    // Starts the app at the title scene: straight on into a stored game, else the title screen.
    void Launch(uint64_t seed = 1) {
        Close();
        // As a fresh process would: the clock and the frame count start again.
        platform::Time::Reset();
        platform::Random::Seed(seed);
        GameSeed::Set(seed);
        platform::EngineConfig config = screen;
        config.audio = &audio;
        engine = std::make_unique<platform::Engine>(config);
        Scenes::RegisterAll();
        engine->Start(static_cast<int>(Enums::Scene::TITLE));
        driver = std::make_unique<app::Driver>(
            *engine, [this](const std::string& line) { output.push_back(line); });
    }
    // The app is closed (or killed): the scene and the long-lived services go, the files stay.
    void Close() {
        driver.reset();
        engine.reset();
    }
    // Launches and, with no stored game to go on with, taps "Play" on the title screen.
    void LaunchIntoGame(uint64_t seed = 1) {
        const bool stored = std::filesystem::exists(dir.File("session.dat"));
        Launch(seed);
        if (!stored) {
            Run("frames 1\ntap button:Play");
        }
    }
    // ... and waits for the first PLAY.
    void LaunchToPlay(uint64_t seed = 1) {
        LaunchIntoGame(seed);
        Run("until PLAY");
    }

    // A new game, whatever an earlier launch of the same test left stored.
    void LaunchNewGame(uint64_t seed = 1) {
        Close();
        std::filesystem::remove(dir.File("session.dat"));
        LaunchToPlay(seed);
    }

    // Runs driver commands; a failing script fails the test where it was called.
    void Run(const std::string& script) {
        const app::ParsedScript parsed = app::ParseScript(script);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const app::DriverResult result = driver->Run(parsed);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }
    // Taps the reroll button once it has slid up from below the screen (half a second after
    // PLAY starts).
    void TapReroll() { Run("frames 31\ntap button:Reroll"); }
    // One frame, as the driver runs it.
    void Frame() {
        engine->Frame(app::Driver::FRAME_TIME);
        platform::Input::BeginFrame();
    }
    nlohmann::json Dump() const { return app::Probe::Dump(); }

    void WriteStoredGame(const SessionData& data) {
        ASSERT_TRUE(
            platform::Storage::ReplaceFile(dir.File("session.dat"), EncodeSessionData(data)));
    }
    std::optional<SessionData> ReadStoredGame() const {
        const auto bytes = platform::Storage::ReadFile(dir.File("session.dat"));
        if (!bytes) {
            return std::nullopt;
        }
        return DecodeSessionData(*bytes).Value;
    }

    static GameManager& Game() { return *GameManager::Instance; }
    static Enums::State Top() { return GameManager::Instance->GetCurrentState(); }

    static platform::Vec3 SpaceCentre(int x, int y) {
        return Board::Instance->GetDicePosition(
            {static_cast<float>(x), static_cast<float>(y), 0.0f});
    }
    // A die laid on the board as a stored game lays it; call Rebuild() once the position is set.
    static Dice* PutOnBoard(int x, int y, Enums::DiceColor color, int value) {
        Dice* dice = DicePooler::Instance->GetDice();
        dice->AppearPlaced(SpaceCentre(x, y), value, color);
        return dice;
    }
    static Dice* DeckDie(int slot) {
        for (Dice* d : DicePooler::Instance->GetUnplaced()) {
            if (d->DeckIndex == slot) {
                return d;
            }
        }
        ADD_FAILURE() << "no die in deck slot " << slot;
        return nullptr;
    }
    static void SetFace(Dice* dice, Enums::DiceColor color, int value) {
        dice->Color = color;
        dice->Value = value;
        dice->Render();
    }
    // The rule reads the board's record, which the game rebuilds only at certain state starts.
    static void Rebuild() { Board::Instance->RefreshState(); }

    // The state names of every state line of one kind ("push", "start", "end", "pop") recorded
    // from line `from` on.
    std::vector<std::string> StateOps(const std::string& op, size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < trace.lines.size(); ++i) {
            const auto& l = trace.lines[i];
            if (l.value("trace", "") == "state" && l.value("op", "") == op) {
                out.push_back(l["state"]);
            }
        }
        return out;
    }
    // The sound cues played from line `from` on.
    std::vector<std::string> Sounds(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < trace.lines.size(); ++i) {
            if (trace.lines[i].value("trace", "") == "sound") {
                out.push_back(trace.lines[i]["cue"]);
            }
        }
        return out;
    }
    size_t Mark() const { return trace.lines.size(); }

    // The screen the next launch lays out for (size and safe-area insets).
    platform::EngineConfig screen;
    TempDir dir;
    TraceRecorder trace;
    platform::RecordingAudioBackend audio;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<app::Driver> driver;
    std::vector<std::string> output;
};

}  // namespace testsupport
