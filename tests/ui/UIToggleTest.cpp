// A toggle on its own, touched through the input dispatcher: the state and callback change at
// once, the knob and track follow over half a second, and a second touch turns them back.
#include "ui/UIToggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"
#include "support/TouchDriver.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Scene;

constexpr Color GREEN{42 / 255.0f, 173 / 255.0f, 30 / 255.0f, 1.0f};
constexpr Color HALF_BLACK{0.0f, 0.0f, 0.0f, 0.5f};

class UIToggleTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Scene::Instantiate(Templates::MainCamera);
        Scene::Instantiate(Templates::InputManager);
        object = Scene::Instantiate([](GameObject* parent) {
            GameObject* t = Templates::Toggle(parent);
            t->GetComponent<UIToggle>()->On = true;
            return t;
        });
        toggle = object->GetComponent<UIToggle>();
        toggle->SetCallback([this](bool on) { told.push_back(on); });
    }
    float KnobX() const { return object->FindChild("Inner")->GetTransform().LocalPosition().x; }
    Color Track() const {
        return object->FindChild("Body")->GetComponent<platform::SpriteRenderer>()->GetColor();
    }

    platform::Engine engine{platform::EngineConfig{}};
    testsupport::TouchDriver touch{engine};
    GameObject* object = nullptr;
    UIToggle* toggle = nullptr;
    std::vector<bool> told;
};

TEST_F(UIToggleTest, StartsShowingItsSceneDataState) {
    EXPECT_FLOAT_EQ(KnobX(), 0.175f);
    EXPECT_EQ(Track(), GREEN);
    toggle->Set(false);
    EXPECT_FLOAT_EQ(KnobX(), -0.175f);
    EXPECT_EQ(Track(), HALF_BLACK);
    touch.Idle(40);
    EXPECT_FLOAT_EQ(KnobX(), -0.175f);
    EXPECT_TRUE(told.empty());
}

TEST_F(UIToggleTest, TouchFlipsAtOnceAndSlidesOverHalfASecond) {
    touch.Tap({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(toggle->On);
    EXPECT_EQ(told, std::vector<bool>{false});

    float lastX = KnobX();
    EXPECT_LT(lastX, 0.175f);
    EXPECT_GT(lastX, -0.175f);
    for (int frame = 0; frame < 30; ++frame) {  // the rest of the half second, and a frame more
        touch.Idle(1);
        EXPECT_LE(KnobX(), lastX);
        lastX = KnobX();
    }
    EXPECT_FLOAT_EQ(KnobX(), -0.175f);
    EXPECT_EQ(Track(), HALF_BLACK);
}

TEST_F(UIToggleTest, SecondTouchMidSlideJumpsToItsEndAndTurnsBack) {
    touch.Tap({0.0f, 0.0f, 0.0f});
    touch.Idle(4);
    const float midway = KnobX();
    touch.Tap({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(toggle->On);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    // From the off end it was heading for, back towards on.
    EXPECT_LT(KnobX(), midway);
    touch.Idle(30);
    EXPECT_FLOAT_EQ(KnobX(), 0.175f);
    EXPECT_EQ(Track(), GREEN);
}

}  // namespace
