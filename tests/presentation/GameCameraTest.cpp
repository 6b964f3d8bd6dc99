// The camera fit for phone shapes, the screen measures, and the shake with its setting.
#include <gtest/gtest.h>

#include <cmath>

#include "persistence/SaveManager.h"
#include "platform/Engine.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Storage.h"
#include "presentation/GameCamera.h"
#include "presentation/ScreenMeasures.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

class GameCameraTest : public ::testing::Test {
protected:
    // Starts a fresh engine with a scene that holds only the camera, so one test can try several
    // screen shapes.
    void Open(int width, int height, int safeTop = 0, int safeBottom = 0) {
        // Destroys the old engine first. The assignment below would build the new one while the
        // old was still alive.
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{
            .width = width, .height = height, .safeTop = safeTop, .safeBottom = safeBottom});
        SceneManager::Register(99, "CAMERA", [] {
            GameObject* o = Scene::CreateGameObject("Main Camera");
            o->GetTransform().SetLocalPosition(GameCamera::REST_POSITION);
            o->AddComponent<Camera>();
            o->AddComponent<GameCamera>();
        });
        engine->Start(99);
    }
    void Frame() { engine->Frame(1.0f / 60.0f); }
    // Looked up on each call because Open replaces the camera; a reference kept across a second
    // Open would dangle.
    Transform& CameraTransform() { return GameCamera::Instance->GetTransform(); }

    // Declared before the engine, so it is destroyed after it and the folder outlives whatever
    // uses the storage path.
    testsupport::TempDir dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(GameCameraTest, FitsTheDesignAreaIntoPhoneShapes) {
    struct Case {
        int w, h, safeTop, safeBottom;
        float halfHeight, width, height, safeHeight;
    };
    // At 1080 x 2340 the width is held at 6.5, so the height is 6.5 * 2340 / 1080 = 14.083. At
    // 1080 x 1920 the height is held at 14 and the width is 14 * 1080 / 1920 = 7.875. Insets of
    // 120 and 60 pixels leave 2160 of 2340 rows, or 13 units.
    const Case cases[] = {
        {1080, 2340, 0, 0, 7.0417f, 6.5f, 14.0833f, 14.0833f},     // narrower than 6.5 : 14
        {1080, 1920, 0, 0, 7.0f, 7.875f, 14.0f, 14.0f},            // wider: the height is fixed
        {1536, 2048, 0, 0, 7.0f, 10.5f, 14.0f, 14.0f},             // a tablet
        {1080, 2340, 120, 60, 7.0417f, 6.5f, 14.0833f, 12.9999f},  // notch and home bar
    };
    for (const Case& c : cases) {
        Open(c.w, c.h, c.safeTop, c.safeBottom);
        EXPECT_NEAR(Camera::Main()->OrthographicSize(), c.halfHeight, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR(Util::GetScreenWidthInUnits(), c.width, 1e-3f);
        EXPECT_NEAR(Util::GetScreenHeightInUnits(), c.height, 1e-3f);
        EXPECT_NEAR(Util::GetSafeScreenHeightInUnits(), c.safeHeight, 1e-3f);
    }
}

TEST_F(GameCameraTest, AShakeDecaysToNothingAndTheCameraReturnsToRest) {
    Open(1080, 2340);
    Random::Seed(11);
    GameCamera::Instance->Shake(0.1f, 0.12f);
    float lastLimit = 1.0f;
    for (int frame = 1; frame <= 6; ++frame) {
        Frame();
        const Vec3 p = CameraTransform().LocalPosition();
        // k shrinks linearly: the offset never exceeds it, nor the tilt 20 k degrees.
        const float k = 0.12f * (0.1f - static_cast<float>(frame) / 60.0f) / 0.1f;
        EXPECT_LE(std::hypot(p.x, p.y), std::max(k, 0.0f) + 1e-5f) << frame;
        EXPECT_LE(std::fabs(CameraTransform().LocalEulerAngles().z),
                  20.0f * std::max(k, 0.0f) + 1e-4f);
        EXPECT_FLOAT_EQ(p.z, -10.0f);
        lastLimit = k;
    }
    // Makes sure the loop covered the whole duration, so the frames that follow must show the
    // camera exactly at rest.
    EXPECT_LE(lastLimit, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(CameraTransform().LocalPosition(), GameCamera::REST_POSITION);
    EXPECT_EQ(CameraTransform().LocalEulerAngles().z, 0.0f);
}

TEST_F(GameCameraTest, ASecondShakeRestartsAtFullStrength) {
    Open(1080, 2340);
    GameCamera::Instance->Shake(0.1f, 0.12f);
    // Five frames bring the limit down to 0.12 * 0.0167 / 0.1 = 0.02.
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    GameCamera::Instance->Shake(0.1f, 0.12f);
    float biggest = 0.0f;
    // A single draw may happen to be small, so the largest of 40 counts. Each round shakes again
    // before its frame, which keeps the limit at 0.1; without that the shake would run out after
    // six frames.
    for (int seed = 0; seed < 40; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        GameCamera::Instance->Shake(0.1f, 0.12f);
        Frame();
        const Vec3 p = CameraTransform().LocalPosition();
        biggest = std::max(biggest, std::hypot(p.x, p.y));
    }
    // Right after a restart the offset reaches well beyond what the old, decayed shake allowed.
    EXPECT_GT(biggest, 0.12f * 0.4f);
}

TEST_F(GameCameraTest, TheScreenshakeSettingDropsNewShakesButLetsARunningOneFinish) {
    // Set before the engine and the SaveManager start, so the settings toggled here stay in the
    // temporary folder.
    Storage::SetDataPath(dir.Path());
    Open(1080, 2340);
    GameObject* store = Scene::CreateGameObject("SaveManager");
    store->AddComponent<SaveManager>();
    SaveManager::Instance->ToggleScreenshake(false);
    GameCamera::Instance->Shake(0.1f, 0.12f);
    // Several frames, to show that the shake was dropped and not merely put off.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(CameraTransform().LocalPosition(), GameCamera::REST_POSITION);
    }
    SaveManager::Instance->ToggleScreenshake(true);
    Random::Seed(5);
    GameCamera::Instance->Shake(0.1f, 0.12f);
    Frame();
    EXPECT_NE(CameraTransform().LocalPosition(), GameCamera::REST_POSITION);
    // The setting is looked at when a shake is requested, not while it runs. The next frame is
    // only the second of about six, so the limit is still 0.08.
    SaveManager::Instance->ToggleScreenshake(false);  // the running shake plays out
    Frame();
    EXPECT_NE(CameraTransform().LocalPosition(), GameCamera::REST_POSITION);
}

}  // namespace
