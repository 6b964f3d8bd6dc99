// The headless driver against a small scene of its own: each touch step is one frame seen as a
// touch and as a mouse press at the right pixel, drags move in even steps, and the failure exits
// carry the script's line number.
#include "app/Driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"

namespace {

using platform::Camera;
using platform::Engine;
using platform::EngineConfig;
using platform::Scene;
using platform::SceneManager;
using platform::Vec3;
namespace Input = platform::Input;

// What each frame saw, as "frame: touch PHASE@x,y mouse down/held/up".
std::vector<std::string> g_seen;

// Adds one line to g_seen in each frame, so the number of lines is also the number of frames run,
// which the failure and quit tests rely on.
class InputWatcher final : public platform::Component {
public:
    void Update() override {
        std::string line;
        if (Input::TouchCount() > 0) {
            const auto& t = Input::GetTouch(0);
            // Positions are rounded to whole pixels, so small floating-point errors in the
            // world-to-pixel conversion do not upset the exact string comparisons.
            line += std::string(testsupport::PhaseName(t.phase)) + "@" +
                    std::to_string(std::lround(t.position.x)) + "," +
                    std::to_string(std::lround(t.position.y));
        } else {
            line += "none";
        }
        // Down and up are reported only in the frame where they happen; a button that is merely
        // held adds nothing, so a move in mid-drag reads as the touch alone.
        if (Input::GetMouseButtonDown(0)) {
            line += " down";
        }
        if (Input::GetMouseButtonUp(0)) {
            line += " up";
        }
        g_seen.push_back(line);
    }
};

constexpr int DRIVER_SCENE = 950;

// Gives each test a new engine already started on the small scene, with no frame run yet: the
// expected lists begin with the script's own first frame.
class DriverTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        // The list is global and outlives the fixture, so lines from an earlier test would
        // otherwise still be in it.
        g_seen.clear();
        // The scene has to be registered before Start can be asked for it by number.
        SceneManager::Register(DRIVER_SCENE, "DRIVER_TEST", [] {
            // 100 pixels a unit on a 1000 x 2000 screen: world (1, 2) is pixel (600, 800).
            Scene::CreateGameObject("Main Camera")->AddComponent<Camera>()->SetOrthographicSize(10);
            Scene::CreateGameObject("Watcher")->AddComponent<InputWatcher>();
        });
        // No render device is configured, which is what makes the screenshot case below fail with
        // "nothing draws in this run".
        _engine = std::make_unique<Engine>(EngineConfig{.width = 1000, .height = 2000});
        _engine->Start(DRIVER_SCENE);
    }
    void TearDown() override {
        // The engine goes before the base class cleans up, the reverse of the order in SetUp.
        _engine.reset();
        CleanEngine::TearDown();
    }
    // Parses the script and plays it on the fixture's engine, collecting the driver's output lines
    // in _out. The driver is new for each call but the engine is not, so a second call carries on
    // from where the first one left the scene.
    app::DriverResult Run(const std::string& script) {
        const auto parsed = app::ParseScript(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        app::Driver driver(*_engine, [this](const std::string& line) { _out.push_back(line); });
        return driver.Run(parsed);
    }
    std::unique_ptr<Engine> _engine;
    std::vector<std::string> _out;
};

// World y points up and pixel y down: x is 500 + 1 * 100 = 600 and y is 1000 - 2 * 100 = 800. The
// extra frame shows that no touch lingers after the release.
TEST_F(DriverTest, TapIsAPressFrameThenAReleaseFrame) {
    const auto result = Run("tap 1 2\nframes 1\n");
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(g_seen, (std::vector<std::string>{"BEGAN@600,800 down", "ENDED@600,800 up", "none"}));
}

TEST_F(DriverTest, DragMovesInEvenStepsBetweenItsEnds) {
    // Four steps cover 200 pixels across and 100 down, so each moves by 50 and 25. With the press
    // and the release that makes six frames, and the release repeats the last position instead of
    // moving further.
    const auto result = Run("drag 0 0 2 -1 4\n");
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(g_seen,
              (std::vector<std::string>{"BEGAN@500,1000 down", "MOVED@550,1025", "MOVED@600,1050",
                                        "MOVED@650,1075", "MOVED@700,1100", "ENDED@700,1100 up"}));
}

TEST_F(DriverTest, DownMoveUpAreSeparateSteps) {
    // The finger stays down between commands, so the plain frame sees it as STATIONARY.
    const auto result = Run("down 0 0\nframes 1\nmove 1 0\nup 1 0\n");
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(g_seen, (std::vector<std::string>{"BEGAN@500,1000 down", "STATIONARY@500,1000",
                                                "MOVED@600,1000", "ENDED@600,1000 up"}));
}

TEST_F(DriverTest, DumpReportsTheFrameAndTheScene) {
    // A dump takes no frame of its own: the second one reports 3 + 2 = 5.
    const auto result = Run("frames 3\ndump\nframes 2\ndump\n");
    EXPECT_EQ(result.exitCode, 0) << result.error;
    ASSERT_EQ(_out.size(), 2u);
    const auto first = nlohmann::json::parse(_out[0]);
    const auto second = nlohmann::json::parse(_out[1]);
    EXPECT_EQ(first["frame"], 3);
    EXPECT_EQ(second["frame"], 5);
    EXPECT_EQ(first["scene"], "DRIVER_TEST");
    EXPECT_EQ(first["screen"]["pixels"], (nlohmann::json{1000, 2000}));
    // The orthographic size is half the visible height, so 10 gives 20 units; the width follows
    // from the screen's shape, 20 * 1000 / 2000 = 10.
    EXPECT_FLOAT_EQ(first["screen"]["height"].get<float>(), 20.0f);
    EXPECT_FLOAT_EQ(first["screen"]["width"].get<float>(), 10.0f);
}

TEST_F(DriverTest, FailuresStopTheRunWithTheirLine) {
    struct Case {
        const char* script;
        const char* error;
        int framesRun;
    };
    const Case cases[] = {
        {"frames 2\nuntil PLAY 5\nframes 100\n",
         "script line 2: state PLAY not reached in 5 frames", 7},
        {"dump\n\ntap deck:0\nframes 100\n", "script line 3: no such target: deck:0", 0},
        {"frames 1\ndrag 0 0 board:1,1\n", "script line 2: no such target: board:1,1", 1},
        {"screenshot shot.png\n",
         "script line 1: cannot write screenshot shot.png: nothing draws in this run", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The cases share one engine, so the list is emptied to count each script's frames alone.
        g_seen.clear();
        const auto result = Run(c.script);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(static_cast<int>(g_seen.size()), c.framesRun);
    }
}

// Quitting is a success, not a failure: the exit code is 0, yet neither the 50 frames nor the dump
// after it happen.
TEST_F(DriverTest, QuitEndsTheScriptAtOnce) {
    const auto result = Run("frames 1\nquit\nframes 50\ndump\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(_out.empty());
}

}  // namespace
