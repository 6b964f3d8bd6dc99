// Quitting mid-game and launching again finds the game where it was left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "app/Driver.h"
#include "app/Probe.h"
#include "app/Script.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// One launch of the game on a data folder: runs the script and returns its last dump.
nlohmann::json Launch(const std::string& folder, uint64_t seed, const std::string& script) {
    Assets::SetRoot(OZRITH_TEST_ASSETS);
    Storage::SetDataPath(folder);
    Services::Install(MakeDesktopServices({.dataFolder = folder}));
    Random::Seed(seed);
    RecordingAudioBackend audio;
    nlohmann::json last;
    {
        Engine engine(EngineConfig{.audio = &audio});
        Scenes::RegisterAll();
        engine.Start(0);
        app::Driver driver(engine,
                           [&](const std::string& line) { last = nlohmann::json::parse(line); });
        const auto parsed = app::ParseScript(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        const auto result = driver.Run(parsed);
        EXPECT_EQ(result.exitCode, 0) << result.error;
    }
    Services::Reset();
    return last;
}

// Both ways of writing: at once, and on the writer thread as the game does, which the driver's
// dump and the end of the run must wait for.
TEST(RelaunchTest, AGameLeftMidwayComesBackWithItsScoreBoardAndDeck) {
    for (const SaveWriter::Mode mode : {SaveWriter::Mode::INLINE, SaveWriter::Mode::BACKGROUND}) {
        SCOPED_TRACE(mode == SaveWriter::Mode::INLINE ? "inline" : "background");
        SaveWriter::SetMode(mode);
        testsupport::TempDir dir;
        // Play until the game has points (only then is it stored), then quit.
        nlohmann::json before;
        for (int placements = 4; placements <= 40; placements += 4) {
            before = Launch(dir.Path(), 21,
                            "frames 10\ntap button:Play\nuntil PLAY\nautoplay " +
                                std::to_string(placements) + "\nuntil PLAY\ndump\n");
            if (before["score"].get<int>() > 0) {
                break;
            }
            std::filesystem::remove(dir.File("session.dat"));
        }
        ASSERT_GT(before["score"].get<int>(), 0);
        ASSERT_EQ(before["files"], nlohmann::json::array({"session.dat"}));

        const nlohmann::json after = Launch(dir.Path(), 99, "until PLAY\ndump\n");
        EXPECT_EQ(after["scene"], "GAME");  // the title was skipped
        EXPECT_EQ(after["score"], before["score"]);
        EXPECT_EQ(after["rerolls"], before["rerolls"]);
        EXPECT_EQ(after["board"], before["board"]);
        auto deck = [](const nlohmann::json& dump) {
            std::vector<std::tuple<int, std::string, int>> faces;
            for (const auto& d : dump["dice"]) {
                if (!d["placed"].get<bool>()) {
                    faces.emplace_back(d["deckIndex"], d["color"], d["value"]);
                }
            }
            std::sort(faces.begin(), faces.end());
            return faces;
        };
        EXPECT_EQ(deck(after), deck(before));
    }
    SaveWriter::SetMode(SaveWriter::Mode::INLINE);
}

}  // namespace
