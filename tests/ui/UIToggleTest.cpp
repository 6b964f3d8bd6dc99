// A toggle on its own, touched through the input dispatcher: the state and callback change at
// once, the knob and track follow over half a second, and a second touch turns them back.
#include "ui/UIToggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ColorUtil.h"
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

// Colour `top` laid over the opaque colour `under` with `top`'s alpha.
Color Over(Color top, Color under) {
    const auto mix = [&](float t, float u) { return t * top.a + u * (1.0f - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1.0f};
}

TEST_F(UIToggleTest, BothStatesStandOutFromTheDimmedSheetByThreeToOne) {
    // The menus fade the sheet to 0.85 over whatever the screen shows: check it over black and
    // over white, the two ends of anything behind it. The toggle's colours are the same in either
    // dice palette.
    GameObject* sheet = Scene::Instantiate(Templates::Overlay);
    Color dim = sheet->GetComponent<platform::SpriteRenderer>()->GetColor();
    dim.a = 0.85f;
    const GameObject* rimObject = object->FindChild("Rim");
    ASSERT_NE(rimObject, nullptr) << "a track with nothing but its tint sinks into the sheet";
    const Color rim = rimObject->GetComponent<platform::SpriteRenderer>()->GetColor();
    for (const Color behind : {Color::Black(), Color::White()}) {
        const Color backdrop = Over(dim, behind);
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "on" : "off");
            toggle->Set(on);
            // What marks the track against the sheet: its rim, or its fill, whichever stands out.
            const float fill = Util::GetContrastRatio(Over(Track(), backdrop), backdrop);
            const float edge = Util::GetContrastRatio(Over(rim, backdrop), backdrop);
            EXPECT_GE(std::max(fill, edge), 3.0f);
        }
    }
}

}  // namespace
