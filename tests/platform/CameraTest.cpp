// The orthographic camera: world units to layout pixels and back, through its position and turn,
// and which camera draws.
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"

namespace {

using platform::Camera;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;
using testsupport::ExpectNear;

// Checks the orthographic camera's conversions and the choice of main camera against a fixed 1080
// by 2340 screen. The fixture lays that screen out before each test, so world points convert to
// known pixels around its centre, (540, 1170). Points go to the screen and back, first by
// hand-computed values, then as a round trip through a moved and turned camera. The last test
// changes cameras step by step and asks after each change which one is main.
constexpr float EPS = 1e-3f;

class CameraTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        platform::Screen::Configure(1080, 2340, 0, 0);
    }
    static Camera* MakeCamera(const char* name = "Main Camera") {
        return Scene::CreateGameObject(name)->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, WorldUnitsMapToPixelsWithYDown) {
    Camera* camera = MakeCamera();
    camera->SetOrthographicSize(7.0f);  // 14 units over 2340 pixels
    // About 167.14 pixels per unit, so world (1, 2) lands near (707.1, 835.7): right of the centre
    // and above it, because screen y grows downwards.
    const float ppu = 2340.0f / 14.0f;
    EXPECT_NEAR(camera->PixelsPerUnit(), ppu, EPS);
    struct Case {
        Vec3 world, screen;
    };
    const Case cases[] = {
        {{0, 0}, {540, 1170}},
        {{1, 2}, {540 + ppu, 1170 - 2 * ppu}},
        {{-3.23f, -7}, {540 - 3.23f * ppu, 2340}},
        {{0, 7}, {540, 0}},
    };
    for (const Case& c : cases) {
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
        ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
    }
}

TEST_F(CameraTest, MovedAndTurnedCameraRoundTrips) {
    Camera* camera = MakeCamera();
    camera->GetTransform().SetLocalPosition({2.0f, -1.0f, -10.0f});
    camera->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    // The camera's centre is the screen's centre, whatever its depth.
    ExpectNear(camera->WorldToScreenPoint({2.0f, -1.0f}), {540, 1170});
    // Turned a quarter counter-clockwise, the world's +x points down the screen.
    const Vec3 right = camera->WorldToScreenPoint({3.0f, -1.0f});
    // One unit along world +x from the camera must leave x at the centre. Only the direction of y
    // is checked, as this test sets no orthographic size.
    EXPECT_NEAR(right.x, 540.0f, EPS);
    EXPECT_GT(right.y, 1170.0f);
    for (const Vec3 p : {Vec3{0, 0}, Vec3{5.5f, 3.25f}, Vec3{-4, 12}}) {
        ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p)), p);
        // The comparison is exact: the camera's own depth of -10 must not leak into the world
        // point.
        EXPECT_EQ(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p)).z, 0.0f);
    }
}

TEST_F(CameraTest, MainIsTheLastEnabledLiveCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    EXPECT_EQ(Camera::Main(), second);
    second->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), first);
    second->SetEnabled(true);
    second->GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), first);
    // Switched back on first, so that the pending destroy is the one reason left for passing it
    // over.
    second->GetGameObject().SetActive(true);
    Scene::Destroy(&second->GetGameObject());
    EXPECT_EQ(Camera::Main(), first) << "a camera going at the end of the frame no longer draws";
    Scene::EndOfFrame();
    EXPECT_EQ(Camera::Main(), first);
}

}  // namespace
