// One engine frame in its order (updates, fades, drawing, then destroys and a pending load), the
// screen laid out at every load, and the shut-down that tells every object and stops the music.
#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/SpriteFolder.h"

namespace {

using platform::Engine;
using platform::EngineConfig;
using platform::GameObject;
using platform::Scene;
using platform::SceneManager;

// Runs whole engine frames over two small scenes and reads the result from a shared log. Scene A
// holds a camera and a drawn object that, in its update, destroys itself and asks for scene B; B's
// builder logs the screen size it finds and adds an object that logs its own end. Because updates,
// OnDestroy calls and the builder all append to the same list, the order of its entries is the
// order of the frame's steps. Registering a scene only stores its builder, which runs when the
// engine starts or loads that scene.
constexpr int ENGINE_SCENE_A = 960;
constexpr int ENGINE_SCENE_B = 961;

std::vector<std::string> g_log;

// On its first update it destroys its own object and asks for scene B.
class Leaver final : public platform::Component {
public:
    void Update() override {
        // The step is logged as text, and std::to_string prints six decimals, hence "0.100000" in
        // the expected log.
        g_log.push_back("update dt=" + std::to_string(platform::Time::DeltaTime()));
        Scene::Destroy(&GetGameObject());
        // Both requests are made in mid-update, yet neither takes effect here: the log shows the
        // destroy first and then the load, after the frame has been drawn.
        SceneManager::LoadScene(ENGINE_SCENE_B);
    }
    void OnDestroy() override { g_log.push_back("leaver gone"); }
};

class Stayer final : public platform::Component {
public:
    void OnDestroy() override { g_log.push_back("stayer gone"); }
};

class EngineTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        // The log is a namespace-scope variable and outlives each test, so lines from the previous
        // one must go.
        g_log.clear();
        _assets.AddBox("engine_box", 100, 100);
        SceneManager::Register(ENGINE_SCENE_A, "A", [] {
            Scene::CreateGameObject("Camera")->AddComponent<platform::Camera>();
            GameObject* o = Scene::CreateGameObject("Leaver");
            o->AddComponent<platform::SpriteRenderer>(platform::SpriteDef{.sprite = "engine_box"});
            o->AddComponent<Leaver>();
        });
        SceneManager::Register(ENGINE_SCENE_B, "B", [] {
            g_log.push_back("B built for " + std::to_string(platform::Screen::Width()) + "x" +
                            std::to_string(platform::Screen::Height()));
            Scene::CreateGameObject("Stayer")->AddComponent<Stayer>();
        });
    }
    testsupport::SpriteFolder _assets;
};

TEST_F(EngineTest, FrameDrawsWhatItDestroysThenLoadsTheNextScene) {
    Engine engine(EngineConfig{.width = 800, .height = 1600, .safeTop = 40, .safeBottom = 20});
    engine.Start(ENGINE_SCENE_A);
    EXPECT_EQ(platform::Screen::Width(), 800);
    EXPECT_EQ(platform::Screen::SafeArea().y, 40);
    // The safe height is what the two insets leave: 1600 - 40 - 20 = 1540.
    EXPECT_EQ(platform::Screen::SafeArea().height, 1540);

    engine.Frame(5.0f);  // a stall is cut to the longest frame
    EXPECT_EQ(g_log, (std::vector<std::string>{"update dt=0.100000", "leaver gone",
                                               "B built for 800x1600"}));
    // Four vertices are one sprite's quad. The drawn frame stays readable after its object and
    // scene are gone.
    EXPECT_EQ(engine.LastFrame().vertices.size(), 4u) << "the leaver still drew its last frame";
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), ENGINE_SCENE_B);
    EXPECT_EQ(Scene::Find("Leaver"), nullptr);
    EXPECT_EQ(Scene::Find("Camera"), nullptr);
}

TEST_F(EngineTest, ShutDownTellsEveryObjectAndStopsTheMusic) {
    // Declared outside the inner block so that it outlives the engine, which holds a pointer to
    // it, and can still be asked about the loop afterwards.
    platform::RecordingAudioBackend audio;
    {
        Engine engine(EngineConfig{.audio = &audio});
        engine.Start(ENGINE_SCENE_B);
        GameObject* music = Scene::CreateGameObject("Music");
        // Survives scene loads, but not the shut-down: the object list must be empty once the
        // engine is gone.
        Scene::DontDestroyOnLoad(music);
        auto* source = music->AddComponent<platform::AudioSource>("game", 1.0f);
        platform::Audio::PlayMusic(*source, 1.0f);
        engine.Frame(0.5f);
        ASSERT_TRUE(audio.LoopPlaying(1));
    }
    // The closing brace above destroyed the engine, and that alone must have stopped the loop; the
    // test makes no stop call.
    EXPECT_FALSE(audio.LoopPlaying(1));
    EXPECT_EQ(g_log.back(), "stayer gone");
    EXPECT_TRUE(Scene::Objects().empty());
    EXPECT_EQ(platform::Audio::Backend(), nullptr);
}

TEST_F(EngineTest, ScreenshotWithoutADeviceFailsCleanly) {
    Engine engine(EngineConfig{});
    engine.Start(ENGINE_SCENE_B);
    engine.Frame(1.0f / 60.0f);
    EXPECT_FALSE(engine.Screenshot("never.png"));
}

}  // namespace
