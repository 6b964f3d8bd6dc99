// The touch dispatcher in a headless scene, fed through the platform's mouse and finger input:
// who hears what, with which payload, for taps, slides, drags, swipes, empty-space touches and
// touches the platform takes away.
#include "interaction/InputManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/scene/Scene.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"
#include "support/TouchDriver.h"

namespace {

using platform::GameObject;
namespace Input = platform::Input;
using platform::Scene;
using platform::Vec3;

// One message as a listener received it. Objects are told apart by name alone, so targets within a
// test need different names.
struct Heard {
    std::string who;
    std::string message;
    Vec3 payload;
};

// Records the touch messages its object receives. The listeners of a test write to one shared log,
// which keeps the order of messages between objects as well as within one.
class Listener final : public platform::Component {
public:
    explicit Listener(std::vector<Heard>& log) : _log(log) {}
    void OnTouchStart(Vec3 p) override { Note("OnTouchStart", p); }
    void OnTouchMove(Vec3 p) override { Note("OnTouchMove", p); }
    void OnTouchEnd(Vec3 p) override { Note("OnTouchEnd", p); }
    void OnTouchCancel(Vec3 p) override { Note("OnTouchCancel", p); }
    void OnDragEnd(Vec3 p) override { Note("OnDragEnd", p); }
    void OnSwipeEnd(Vec3 p) override { Note("OnSwipeEnd", p); }

private:
    void Note(const char* message, Vec3 p) { _log.push_back({GetGameObject().Name(), message, p}); }
    std::vector<Heard>& _log;
};

// Builds a scene with just the camera and the dispatcher; each test adds its own targets, plays a
// gesture through the touch driver and then reads the log.
class InputManagerTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Scene::Instantiate(Templates::MainCamera);
        Scene::Instantiate(Templates::InputManager);
    }

    // The default box is one unit wide and high, so it reaches 0.5 to each side of its position.
    // Tests that need a press to slide off sooner pass a smaller size.
    GameObject* Target(const char* name, Vec3 at, platform::Vec2 size = {1.0f, 1.0f}) {
        GameObject* o = Scene::CreateGameObject(name);
        o->GetTransform().SetLocalPosition(at);
        o->AddComponent<platform::BoxCollider2D>(size);
        o->AddComponent<Listener>(log);
        return o;
    }
    // Has no collider, so no touch can hit it. Whatever it hears reaches it through its tag.
    GameObject* Global() {
        GameObject* o = Scene::CreateGameObject("HUD");
        o->SetTag("GlobalTouch");
        o->AddComponent<Listener>(log);
        return o;
    }
    std::vector<std::string> Messages(const std::string& who) const {
        std::vector<std::string> out;
        for (const Heard& h : log) {
            if (h.who == who) {
                out.push_back(h.message);
            }
        }
        return out;
    }
    // Walks the log backwards, so the newest message to that object is found first.
    const Heard& Last(const std::string& who) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->who == who) {
                return *it;
            }
        }
        ADD_FAILURE() << who << " heard nothing";
        return log.front();
    }

    platform::Engine engine{platform::EngineConfig{}};
    // Takes the engine declared above it, and members are built in order of declaration, so the
    // engine has to stay first.
    testsupport::TouchDriver touch{engine};
    std::vector<Heard> log;
};

using Strings = std::vector<std::string>;

TEST_F(InputManagerTest, TapOnAnObjectStartsAndEndsOnIt) {
    Target("Button", {0.0f, 0.0f, 0.0f});
    touch.MouseDown({0.1f, 0.1f, 0.0f});
    touch.MouseUp({0.1f, 0.1f, 0.0f});
    EXPECT_EQ(Messages("Button"), (Strings{"OnTouchStart", "OnTouchEnd"}));
    testsupport::ExpectNear(log.front().payload, {0.1f, 0.1f, 0.0f});
    testsupport::ExpectNear(log.back().payload, {0.1f, 0.1f, 0.0f});
}

// The 0.6 box reaches 0.3 from its centre: the press at 0.2 is on it and the release at 0.6 is
// not. The move of 0.4, squared 0.16, is too short for a drag, so the position at release alone
// decides for a cancel.
TEST_F(InputManagerTest, SlidingOffWithinTheMoveThresholdCancels) {
    Target("Button", {0.0f, 0.0f, 0.0f}, {0.6f, 0.6f});
    touch.MouseDown({0.2f, 0.0f, 0.0f});
    touch.MouseMove({0.6f, 0.0f, 0.0f});  // 0.4 units: off the button, not yet a drag
    touch.MouseUp({0.6f, 0.0f, 0.0f});
    EXPECT_EQ(Messages("Button"), (Strings{"OnTouchStart", "OnTouchCancel"}));
    testsupport::ExpectNear(Last("Button").payload, {0.6f, 0.0f, 0.0f});
}

TEST_F(InputManagerTest, ACancelledPressEndsADragAsACancelNotADrop) {
    Target("Die", {0.0f, 0.0f, 0.0f});
    Global();
    touch.MouseDown({0.0f, 0.0f, 0.0f});
    touch.MouseMove({0.0f, 2.0f, 0.0f});
    // The cancel is raised inside a frame, as real input would be, and takes screen coordinates,
    // hence the conversion from the world position.
    touch.Frame([] {
        platform::Input::MouseCancel(testsupport::TouchDriver::ToScreen({0.0f, 2.0f, 0.0f}));
    });
    // Idle frames give a second ending the chance to show up; the exact list below would catch it.
    touch.Idle(2);
    EXPECT_EQ(Messages("Die"), (Strings{"OnTouchStart", "OnTouchMove", "OnTouchCancel"}));
    EXPECT_TRUE(Messages("HUD").empty());
}

TEST_F(InputManagerTest, MovesAreSentOnlyOnceTheTouchIsADragThenEveryFrame) {
    Target("Die", {0.0f, 0.0f, 0.0f});
    touch.MouseDown({0.0f, 0.0f, 0.0f});
    // 0.4 squared is 0.16, below the move threshold, so neither this move nor the idle frames
    // after it send anything.
    touch.MouseMove({0.4f, 0.0f, 0.0f});
    touch.Idle(3);
    EXPECT_EQ(Messages("Die"), (Strings{"OnTouchStart"}));

    // 0.5 squared is 0.25, beyond the threshold: the touch is a drag from here on.
    touch.MouseMove({0.5f, 0.0f, 0.0f});
    testsupport::ExpectNear(Last("Die").payload, {0.5f, 0.0f, 0.0f});
    // Held still: a move step every frame, still measured from the start.
    touch.MouseMove({0.2f, 0.0f, 0.0f});
    // The finger is back at 0.2, inside the threshold, yet moves go on: once a drag, a touch stays
    // one. Four moves are expected: one at 0.5, one at 0.2 and one for each idle frame.
    touch.Idle(2);
    EXPECT_EQ(Messages("Die"), (Strings{"OnTouchStart", "OnTouchMove", "OnTouchMove", "OnTouchMove",
                                        "OnTouchMove"}));
    testsupport::ExpectNear(Last("Die").payload, {0.2f, 0.0f, 0.0f});
}

TEST_F(InputManagerTest, QuickFlickSwipesAndTheSameSlowMoveDrags) {
    struct Case {
        int heldFrames;  // a tenth of a second each
        const char* ending;
        Vec3 payload;
    };
    const Case cases[] = {
        {2, "OnSwipeEnd", {1.0f, 0.0f, 0.0f}},  // 0.3 s from press to release: the displacement
        {5, "OnDragEnd", {1.5f, 0.0f, 0.0f}},   // 0.6 s: the end point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        log.clear();
        Target("Die", {0.5f, 0.0f, 0.0f});
        // Starting at 0.5 instead of 0 keeps the two payloads apart: the displacement is 1.0 while
        // the end point is 1.5.
        touch.MouseDown({0.5f, 0.0f, 0.0f}, 0.1f);
        touch.MouseMove({1.5f, 0.0f, 0.0f}, 0.1f);
        // The move frame counts as the first held frame, hence the minus one. With 2 held frames
        // the time is 0.1 for the move, 0.1 idle and 0.1 for the release, 0.3 s in all; with 5 it
        // is 0.6 s.
        touch.Idle(c.heldFrames - 1, 0.1f);
        touch.MouseUp({1.5f, 0.0f, 0.0f}, 0.1f);
        EXPECT_EQ(log.back().message, c.ending);
        testsupport::ExpectNear(log.back().payload, c.payload);
        // Each case makes its own "Die". The old one goes, and a frame runs, before the next is
        // made, or two would lie under the same press.
        Scene::Destroy(Scene::Find("Die"));
        touch.Frame();
    }
}

// Both boxes cover the same spot, and neither hides the other. Hit order here is the order of
// creation, and a message reaches both objects before the next message is sent.
TEST_F(InputManagerTest, EveryObjectUnderTheStartHearsTheWholeGestureInHitOrder) {
    Target("Lower", {0.0f, 0.0f, 0.0f});
    Target("Upper", {0.0f, 0.0f, 0.0f});
    touch.Tap({0.0f, 0.0f, 0.0f});
    std::vector<std::string> order;
    for (const Heard& h : log) {
        order.push_back(h.who + ":" + h.message);
    }
    EXPECT_EQ(order, (Strings{"Lower:OnTouchStart", "Upper:OnTouchStart", "Lower:OnTouchEnd",
                              "Upper:OnTouchEnd"}));
}

TEST_F(InputManagerTest, TouchOnEmptySpaceTellsOnlyTheGlobalObjectAtTheEnd) {
    Target("Button", {0.0f, 0.0f, 0.0f});
    Global();
    touch.MouseDown({2.0f, 3.0f, 0.0f});
    touch.MouseMove({0.0f, 0.0f, 0.0f});  // ends over the button: it still is no target
    // The global object is told of neither the start nor the moves, even though the finger has
    // travelled far enough for a drag.
    EXPECT_TRUE(log.empty());
    touch.MouseUp({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].who, "HUD");
    // The ending is a plain OnTouchEnd whatever the length of the move, and its payload is the end
    // point, not the displacement.
    EXPECT_EQ(log[0].message, "OnTouchEnd");
    testsupport::ExpectNear(log[0].payload, {0.0f, 0.0f, 0.0f});

    // A touch that began on an object leaves the global object alone.
    log.clear();
    touch.Tap({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Messages("HUD").empty());
}

// The same scene and helpers, driven by fingers instead of the mouse.
class FingerTest : public InputManagerTest {
protected:
    void SetUp() override {
        InputManagerTest::SetUp();
        Input::SetMobilePlatform(true);
    }
};

// Finger 2 presses on B, moves two units and lifts, all while finger 1 rests on A. If it were
// followed, B would hear something or A would receive moves or an early end.
TEST_F(FingerTest, SecondFingerChangesNothingWhileTheFirstIsDown) {
    Target("A", {-1.5f, 0.0f, 0.0f});
    Target("B", {1.5f, 0.0f, 0.0f});
    touch.FingerDown(1, {-1.5f, 0.0f, 0.0f});
    touch.FingerDown(2, {1.5f, 0.0f, 0.0f});
    touch.FingerMove(2, {1.5f, 2.0f, 0.0f});
    touch.FingerUp(2, {1.5f, 2.0f, 0.0f});
    touch.FingerUp(1, {-1.5f, 0.0f, 0.0f});
    EXPECT_EQ(Messages("A"), (Strings{"OnTouchStart", "OnTouchEnd"}));
    EXPECT_TRUE(Messages("B").empty());
}

TEST_F(FingerTest, CancelledTouchEndsTheGestureOnceAndTapsNothing) {
    Target("Die", {0.0f, 0.0f, 0.0f});
    Global();
    touch.FingerDown(1, {0.0f, 0.0f, 0.0f});
    touch.FingerMove(1, {0.0f, 1.0f, 0.0f});
    touch.FingerCancel(1, {0.0f, 1.0f, 0.0f});
    // As with the mouse, the idle frames would reveal an ending sent twice.
    touch.Idle(2);
    EXPECT_EQ(Messages("Die"), (Strings{"OnTouchStart", "OnTouchMove", "OnTouchCancel"}));
    EXPECT_TRUE(Messages("HUD").empty());

    // The next touch starts clean: a plain tap, not the rest of a drag.
    log.clear();
    touch.FingerDown(2, {0.0f, 0.0f, 0.0f});
    touch.FingerUp(2, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Messages("Die"), (Strings{"OnTouchStart", "OnTouchEnd"}));
}

TEST_F(FingerTest, GestureWhoseEndWasLostIsClosedBeforeTheNextBegins) {
    Target("A", {-1.5f, 0.0f, 0.0f});
    Target("B", {1.5f, 0.0f, 0.0f});
    touch.FingerDown(1, {-1.5f, 0.0f, 0.0f});
    // A platform screen takes the input while the finger lifts: the game never sees the end.
    Input::SetCaptured(true);
    // The lift happens while input is captured, so the dispatcher still holds a gesture on A when
    // the next finger lands.
    touch.FingerUp(1, {-1.5f, 0.0f, 0.0f});
    touch.Idle(1);
    Input::SetCaptured(false);
    touch.FingerDown(2, {1.5f, 0.0f, 0.0f});
    // A gets a cancel and not OnTouchEnd, although the finger lifted over it: a button must not
    // fire for a release the game never saw. The new press on B is still taken in the same step.
    EXPECT_EQ(Messages("A"), (Strings{"OnTouchStart", "OnTouchCancel"}));
    EXPECT_EQ(Messages("B"), (Strings{"OnTouchStart"}));
}

TEST_F(FingerTest, TargetRemovedDuringTheGestureIsSkippedNotDereferenced) {
    GameObject* doomed = Target("Doomed", {0.0f, 0.0f, 0.0f});
    Target("Kept", {0.0f, 0.0f, 0.0f});
    touch.FingerDown(1, {0.0f, 0.0f, 0.0f});
    // Removed between two frames of the gesture, after it has already become one of its targets.
    Scene::Destroy(doomed);
    touch.FingerMove(1, {0.0f, 1.0f, 0.0f});
    touch.FingerUp(1, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(Messages("Doomed"), (Strings{"OnTouchStart"}));
    // The object that remains still gets its full gesture. One unit in a few short frames counts
    // as a swipe.
    EXPECT_EQ(Messages("Kept"), (Strings{"OnTouchStart", "OnTouchMove", "OnSwipeEnd"}));
}

}  // namespace
