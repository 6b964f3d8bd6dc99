// Buttons in a headless scene, touched through the real input dispatcher: derived colours, the
// tap and its order of effects, refusals, touches that leave without a tap, slides, and
// callbacks that tear down the button that called them.
#include "ui/UIButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "scenes/SoundTemplates.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "services/HapticsManager.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"
#include "support/TouchDriver.h"
#include "support/TraceRecorder.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;

// Runs a button in a small live scene and checks its outward effects: where its face stands, which
// colours it wears, and which sounds and haptics follow a touch. The fixture builds the scene and
// a button whose callback counts taps. Tests then touch it or call it directly, let frames pass
// with Idle, and read the results from its child objects and from the trace. Animated values must
// be given their frames before they are read; 18 frames make 0.3 s.
constexpr float REST_Y = 0.125f;

// The tolerance suits expected values written to four decimals: 29 / 255 * 0.75 is 0.085294, which
// the tests give as 0.0853.
void ExpectColor(Color actual, Color expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, eps);
    EXPECT_NEAR(actual.g, expected.g, eps);
    EXPECT_NEAR(actual.b, expected.b, eps);
    EXPECT_NEAR(actual.a, expected.a, eps);
}

class UIButtonTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Scene::Instantiate(Templates::MainCamera);
        Scene::Instantiate(Templates::InputManager);
        Scene::Instantiate(Templates::SoundManagerObject);
        Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
        object = Scene::Instantiate(Templates::Button);
        button = object->GetComponent<UIButton>();
        button->SetText("Play");
        // A test that sets its own callback replaces this one, so taps then moves only if the new
        // callback counts too.
        button->SetCallback([this] { ++taps; });
    }

    GameObject* Child(const char* name) const { return object->FindChild(name); }
    // Height of the face within the button: REST_Y when released, 0 when fully pressed.
    float FaceY() const { return Child("Top")->GetTransform().LocalPosition().y; }
    Color FaceColor() const {
        return Child("Top")->GetComponent<platform::SpriteRenderer>()->GetColor();
    }
    Color SideColor() const {
        return Child("Bottom")->GetComponent<platform::SpriteRenderer>()->GetColor();
    }
    // The cues and haptic presets, in the order they happened.
    std::vector<std::string> Feedback(size_t from = 0) const {
        std::vector<std::string> out;
        // Starting at an earlier trace length gives only what came after that moment; a start at
        // or past the end gives an empty list.
        for (size_t i = from; i < trace.lines.size(); ++i) {
            const auto& l = trace.lines[i];
            // A line without a "trace" key reads as an empty string here, so it matches neither
            // kind and is skipped.
            if (l.value("trace", "") == "sound") {
                out.push_back(l["cue"]);
            } else if (l.value("trace", "") == "haptic") {
                out.push_back(l["preset"]);
            }
        }
        return out;
    }

    testsupport::TraceRecorder trace;
    platform::Engine engine{platform::EngineConfig{}};
    // Takes a reference to the engine, so it must stay declared after it: members are built in
    // this order and destroyed in reverse.
    testsupport::TouchDriver touch{engine};
    GameObject* object = nullptr;
    UIButton* button = nullptr;
    int taps = 0;
};

using Strings = std::vector<std::string>;

TEST_F(UIButtonTest, GameBlueDerivesItsSideAndDisabledColours) {
    touch.Idle(1);
    ExpectColor(FaceColor(), {29 / 255.0f, 154 / 255.0f, 202 / 255.0f, 1.0f});
    // The side is the face at three quarters strength: 154 / 255 * 0.75 = 0.4529.
    ExpectColor(SideColor(), {0.0853f, 0.4529f, 0.5941f, 1.0f});

    button->SetDisabled(true);
    const auto* label = object->FindChild("Label")->GetComponent<platform::TextRenderer>();
    EXPECT_EQ(label->GetColor(), (Color{1.0f, 1.0f, 1.0f, 0.5f}));  // the label changes at once
    touch.Idle(19);
    // Disabled, each colour channel sits halfway between its own value and 0.5: red goes from
    // 0.1137 to (0.1137 + 0.5) / 2 = 0.3069.
    ExpectColor(FaceColor(), {0.3069f, 0.5520f, 0.6461f, 1.0f});
    ExpectColor(SideColor(), {0.3069f * 0.75f, 0.5520f * 0.75f, 0.6461f * 0.75f, 1.0f});

    button->SetDisabled(false);
    EXPECT_EQ(label->GetColor(), Color::White());
    touch.Idle(19);
    ExpectColor(FaceColor(), {29 / 255.0f, 154 / 255.0f, 202 / 255.0f, 1.0f});
    ExpectColor(SideColor(), {0.0853f, 0.4529f, 0.5941f, 1.0f});
}

TEST_F(UIButtonTest, TapSinksTheFaceAndFiresTheCallbackBeforeTheReleaseFeedback) {
    size_t linesAtCallback = 0;
    button->SetCallback([&] {
        ++taps;
        // Marks how long the trace was when the callback ran, so feedback on either side of it can
        // be told apart.
        linesAtCallback = trace.lines.size();
    });
    touch.MouseDown({0.0f, 0.1f, 0.0f});
    touch.Idle(18);
    EXPECT_EQ(FaceY(), 0.0f);  // fully pressed after 0.3 s
    EXPECT_EQ(taps, 0);

    touch.MouseUp({0.0f, 0.1f, 0.0f});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(Feedback(), (Strings{"Pickup", "Selection"}));
    // The list from the mark onwards equals the whole list only if no cue or preset was recorded
    // earlier. The tap count above rules out a mark left at 0 by a callback that never ran.
    EXPECT_EQ(Feedback(linesAtCallback), Feedback());  // none of it came before the callback
    touch.Idle(18);
    EXPECT_EQ(FaceY(), REST_Y);
    EXPECT_EQ(taps, 1);
}

TEST_F(UIButtonTest, DisabledButtonRefusesATapAndAnUntouchableOneHearsNothing) {
    struct Case {
        const char* name;
        bool touchOn;
        Strings feedback;
    };
    const Case cases[] = {
        {"disabled, touch still on", true, {"Place", "Failure"}},
        {"disabled, touch off", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one button and one trace, so the first case's feedback must not count
        // towards the second.
        trace.lines.clear();
        button->SetDisabled(true);
        if (c.touchOn) {
            // Set after SetDisabled, so the case's own choice of touch is the last one made before
            // the press.
            button->EnableTouch();
        } else {
            button->DisableTouch();
        }
        touch.MouseDown({0.0f, 0.1f, 0.0f});
        touch.Idle(5);
        // Checked while the touch is still held: a refused press must not sink the face even
        // briefly.
        EXPECT_EQ(FaceY(), REST_Y);
        touch.MouseUp({0.0f, 0.1f, 0.0f});
        touch.Idle(5);
        EXPECT_EQ(FaceY(), REST_Y);
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(Feedback(), c.feedback);
    }
}

TEST_F(UIButtonTest, TouchThatLeavesWithoutATapBringsTheFaceBackSilently) {
    struct Case {
        const char* name;
        Vec3 from;
        Vec3 to;
        int heldFrames;
    };
    const Case cases[] = {
        {"slid off the top edge", {0.0f, 0.5f, 0.0f}, {0.0f, 0.9f, 0.0f}, 20},
        {"dragged away slowly", {0.0f, 0.1f, 0.0f}, {0.0f, 2.5f, 0.0f}, 40},
        {"flicked", {0.0f, 0.1f, 0.0f}, {0.0f, 1.6f, 0.0f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.lines.clear();
        touch.MouseDown(c.from);
        touch.MouseMove(c.to);
        touch.Idle(c.heldFrames);
        touch.MouseUp(c.to);
        // Time for a full rise, which also leaves the button at rest for the next case.
        touch.Idle(18);
        EXPECT_EQ(FaceY(), REST_Y);
        EXPECT_EQ(taps, 0);
        EXPECT_TRUE(Feedback().empty());
    }
}

TEST_F(UIButtonTest, BackOutSlidePassesTheTargetByAtMostATenthAndEndsOnIt) {
    touch.Idle(1);
    button->MoveTo({0.0f, 2.0f, 0.0f}, 0.5f, Enums::EasingMethod::BACK_OUT);
    float highest = 0.0f;
    // 40 frames outlast the 30 that the half-second slide takes, and sampling every frame catches
    // the peak, which a single look at the end would miss.
    for (int i = 0; i < 40; ++i) {
        touch.Idle(1);
        highest = std::max(highest, object->GetTransform().LocalPosition().y);
    }
    // The lower bound proves that the slide really overshoots; the upper one allows 0.2, a tenth
    // of the target height of 2, plus a little rounding.
    EXPECT_GT(highest, 2.15f);
    EXPECT_LE(highest, 2.0f + 0.2f * 1.001f);
    // An exact comparison: the slide has to finish on the target itself, not merely near it.
    EXPECT_EQ(object->GetTransform().LocalPosition(), (Vec3{0.0f, 2.0f, 0.0f}));
}

TEST_F(UIButtonTest, ButtonWithoutASlideStaysWhereItsCreatorPutIt) {
    // Moved through the transform rather than MoveTo, so the button's own updates must not pull it
    // back to a stored position.
    object->GetTransform().SetLocalPosition({1.0f, -3.0f, 0.0f});
    touch.Idle(30);
    EXPECT_EQ(object->GetTransform().LocalPosition(), (Vec3{1.0f, -3.0f, 0.0f}));
}

TEST_F(UIButtonTest, CallbackThatDestroysItsWholeMenuStillFinishesTheRelease) {
    GameObject* menu = Scene::CreateGameObject("Pause Menu");
    GameObject* resume = Scene::Instantiate(Templates::Button, menu);
    // Three units below the fixture's button, so the tap at -2.9 is meant for this one alone.
    resume->GetTransform().SetLocalPosition({0.0f, -3.0f, 0.0f});
    resume->GetComponent<UIButton>()->SetCallback([menu] { Scene::Destroy(menu); });
    // Kept before the tap because the pointer may not be used once the menu is destroyed; the id
    // can still be looked up.
    const uint64_t resumeId = resume->Id();

    touch.Tap({0.0f, -2.9f, 0.0f});
    EXPECT_EQ(Feedback(), (Strings{"Pickup", "Selection"}));
    EXPECT_EQ(Scene::FindById(resumeId), nullptr);
    EXPECT_EQ(Scene::Find("Pause Menu"), nullptr);

    // The dispatcher carries on with the scene that is left.
    touch.Tap({0.0f, 0.1f, 0.0f});
    // Counts only the fixture's button, as the resume button has its own callback.
    EXPECT_EQ(taps, 1);
}

TEST_F(UIButtonTest, CallbackMayHandItsButtonANewCallback) {
    std::string seen;
    // The 64 characters are too long for the usual in-place string storage, so the text lives on
    // the heap and is owned by the closure that is running.
    button->SetCallback([&, text = std::string(64, 'x')] {
        button->SetCallback([&] { seen = "second"; });
        seen = text;  // still readable: the running callback was not freed under it
    });
    touch.Tap({0.0f, 0.1f, 0.0f});
    EXPECT_EQ(seen, std::string(64, 'x'));
    touch.Tap({0.0f, 0.1f, 0.0f});
    EXPECT_EQ(seen, "second");
}

}  // namespace
