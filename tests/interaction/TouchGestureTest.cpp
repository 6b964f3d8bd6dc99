// The gesture rules on their own: when a touch becomes a drag, and which message each way of
// ending sends, at the game's own thresholds.
#include "interaction/TouchGesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "interaction/InputManager.h"

namespace {

using platform::Vec3;
using TouchGesture::Ending;

// The threshold is compared with squared lengths. 0.44 squared is 0.1936 and must stay a touch,
// while 0.2048 must be a drag, so the table pins the constant between those two.
TEST(TouchGestureTest, DragStartsOnlyBeyondTheMoveThreshold) {
    struct Case {
        Vec3 displacement;
        bool drag;
    };
    const Case cases[] = {
        {{0.4f, 0.0f, 0.0f}, false},
        {{0.0f, -0.44f, 0.0f}, false},
        {{0.5f, 0.0f, 0.0f}, true},
        {{-0.32f, 0.32f, 0.0f}, true},  // 0.2048 squared: diagonal moves count their length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displacement.x);
        EXPECT_EQ(TouchGesture::IsBeyondMove(c.displacement, InputManager::MoveSqrMagnitude),
                  c.drag);
    }
    // Strict: a displacement squared of exactly the threshold is still a touch.
    const float edge = std::sqrt(InputManager::MoveSqrMagnitude);
    const Vec3 exact{edge, 0.0f, 0.0f};
    // Squaring a rounded square root may not give back the very same float, so the vector's own
    // squared length serves as the threshold, which makes both sides equal.
    EXPECT_EQ(TouchGesture::IsBeyondMove(exact, exact.SqrMagnitude()), false);
}

// A swipe needs both length and speed: 1.0 in 0.3 s qualifies, but 0.9 (squared 0.81) is too short
// and exactly 0.5 s is too slow. Either failure leaves a drag. Being on the target matters only to
// a touch that never became a drag, where it separates a tap from a cancel.
TEST(TouchGestureTest, EndingsInOrderOfPrecedence) {
    struct Case {
        const char* name;
        Vec3 delta;
        float seconds;
        bool dragging;
        bool onTarget;
        Ending ending;
        std::string_view message;
    };
    const Case cases[] = {
        {"quick flick", {1.0f, 0.0f, 0.0f}, 0.3f, true, false, Ending::SWIPE, "OnSwipeEnd"},
        {"flick that ends on the target",
         {0.0f, 1.0f, 0.0f},
         0.3f,
         true,
         true,
         Ending::SWIPE,
         "OnSwipeEnd"},
        {"same move, slowly", {1.0f, 0.0f, 0.0f}, 0.6f, true, false, Ending::DRAG, "OnDragEnd"},
        {"at exactly the swipe time",
         {1.0f, 0.0f, 0.0f},
         0.5f,
         true,
         true,
         Ending::DRAG,
         "OnDragEnd"},
        {"short quick move", {0.9f, 0.0f, 0.0f}, 0.1f, true, true, Ending::DRAG, "OnDragEnd"},
        {"tap", {0.05f, 0.0f, 0.0f}, 0.1f, false, true, Ending::TAP, "OnTouchEnd"},
        {"slid off", {0.4f, 0.0f, 0.0f}, 0.1f, false, false, Ending::CANCEL, "OnTouchCancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ending ending =
            TouchGesture::Classify(c.delta, c.seconds, c.dragging, c.onTarget,
                                   InputManager::SwipeSqrMagnitude, InputManager::SwipeDuration);
        EXPECT_EQ(ending, c.ending);
        // The dispatcher's listeners are called by these names, so the text matters as much as the
        // enum value.
        EXPECT_EQ(TouchGesture::MessageFor(ending), c.message);
    }
}

}  // namespace
