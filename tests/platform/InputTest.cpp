// The frame's input state: touch phases across frames, presses and releases that arrive inside one
// frame, and cancelling every gesture when the window loses focus.
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include "support/CleanEngine.h"
#include "support/EngineChecks.h"

namespace {

using platform::Touch;
using platform::TouchPhase;
using platform::Vec3;
namespace Input = platform::Input;

// Feeds finger, mouse and key events to the input state and checks what each frame sees.
// BeginFrame marks the border between frames: events sent after it show up at once where they can,
// and those that would hide an earlier phase or button edge wait for a later BeginFrame. The tests
// therefore alternate events, checks and BeginFrame, and the order of these calls is what they are
// about. Fingers are tracked by id and listed by index, while the mouse button goes through its
// own queue of presses and releases.
class InputTest : public testsupport::CleanEngine {};

// The first touch's phase, or "none".
std::string FirstPhase() {
    // The count has to be checked first: an index out of range gives a blank touch whose phase is
    // BEGAN, which would pass for a real one.
    return Input::TouchCount() == 0 ? "none" : testsupport::PhaseName(Input::GetTouch(0).phase);
}

TEST_F(InputTest, OneFingerGoesThroughEveryPhaseFrameByFrame) {
    struct Step {
        const char* event;  // what arrives during the frame
        Vec3 at;
        const char* phase;  // what the frame then sees
    };
    // The position is both what the event carries and what the frame must report, so quiet frames
    // repeat the last one. A lifted finger is still listed in its ENDED frame and is gone in the
    // next.
    const Step steps[] = {
        {"down", {10, 20}, "BEGAN"},  {"", {10, 20}, "STATIONARY"}, {"move", {15, 25}, "MOVED"},
        {"", {15, 25}, "STATIONARY"}, {"move", {16, 26}, "MOVED"},  {"up", {17, 27}, "ENDED"},
        {"", {17, 27}, "none"},
    };
    Input::BeginFrame();
    for (const Step& s : steps) {
        const std::string event = s.event;
        SCOPED_TRACE(event.empty() ? "(quiet frame)" : event);
        if (event == "down") {
            Input::FingerDown(1, s.at);
        } else if (event == "move") {
            Input::FingerMove(1, s.at);
        } else if (event == "up") {
            Input::FingerUp(1, s.at);
        }
        // Read before BeginFrame, while the step's own event is still the current frame's.
        EXPECT_EQ(FirstPhase(), s.phase);
        if (Input::TouchCount() > 0) {
            EXPECT_EQ(Input::GetTouch(0).position, s.at);
        }
        Input::BeginFrame();
    }
}

TEST_F(InputTest, TouchThatEndsInTheFrameItBeganIsSeenStartingFirst) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "up");
        Input::Reset();
        Input::BeginFrame();
        Input::FingerDown(3, {1, 1});
        // A move in the first frame must not turn BEGAN into MOVED, or the start of the touch
        // would never be seen.
        Input::FingerMove(3, {2, 2});
        if (cancel) {
            Input::FingerCancel(3, {4, 4});
        } else {
            Input::FingerUp(3, {4, 4});
        }
        EXPECT_EQ(FirstPhase(), "BEGAN");
        Input::BeginFrame();
        EXPECT_EQ(FirstPhase(), cancel ? "CANCELED" : "ENDED");
        // The end waited one frame and kept the position it arrived with, not that of the earlier
        // move.
        EXPECT_EQ(Input::GetTouch(0).position, (Vec3{4, 4}));
        Input::BeginFrame();
        EXPECT_EQ(FirstPhase(), "none");
    }
}

TEST_F(InputTest, FingersAreListedInTheOrderTheyWentDown) {
    Input::BeginFrame();
    Input::FingerDown(7, {1, 0});
    Input::FingerDown(2, {2, 0});
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    Input::BeginFrame();
    // Finger 7 is still listed as ended until the next BeginFrame. Then finger 2 moves up from
    // index 1 to 0, so code that follows a finger across frames has to go by its id, not its
    // index.
    Input::FingerUp(7, {1, 0});
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(5).phase, TouchPhase::BEGAN) << "out of range gives a blank touch";
}

TEST_F(InputTest, QuickClicksAreSpreadOverFramesSoNoneIsLost) {
    struct Seen {
        bool down, held, up;
    };
    Input::BeginFrame();
    // A whole click, and the start of another, arrive within one frame.
    Input::MouseButton(true, {1, 1});
    Input::MouseButton(false, {2, 2});
    Input::MouseButton(true, {3, 3});
    // One button change per frame: press at (1, 1), release at (2, 2), second press at (3, 3). The
    // fourth frame has nothing left to take, so the button is simply held where it was.
    const Seen expected[] = {
        {true, true, false}, {false, false, true}, {true, true, false}, {false, true, false}};
    const Vec3 positions[] = {{1, 1}, {2, 2}, {3, 3}, {3, 3}};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Input::GetMouseButtonDown(0), expected[frame].down);
        EXPECT_EQ(Input::GetMouseButton(0), expected[frame].held);
        EXPECT_EQ(Input::GetMouseButtonUp(0), expected[frame].up);
        EXPECT_EQ(Input::MousePosition(), positions[frame]);
        EXPECT_FALSE(Input::GetMouseButtonDown(1)) << "only the primary button is tracked";
        Input::BeginFrame();
    }
}

TEST_F(InputTest, LosingFocusEndsEveryGesture) {
    Input::BeginFrame();
    Input::FingerDown(1, {5, 5});
    Input::MouseButton(true, {5, 5});
    Input::BeginFrame();
    Input::FingerDown(2, {6, 6});  // began this very frame

    Input::CancelAll();
    ASSERT_EQ(Input::TouchCount(), 2);
    // Finger 1 was seen starting in the previous frame, so its cancel shows now. Finger 2 has yet
    // to be seen, so it stays BEGAN and its cancel follows a frame later. That is why the count
    // goes 2, 1, 0.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::CANCELED);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::BEGAN);
    // The press belongs to the previous frame, so nothing holds the release back. A cancel also
    // reads as a button up; MouseButtonCancelled is what tells the two apart.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::MouseButtonCancelled()) << "the press was taken away, not let go";
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::BeginFrame();
    EXPECT_FALSE(Input::MouseButtonCancelled());
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::CANCELED);
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, CancelReleasesAPressStillWaitingForItsFrame) {
    Input::BeginFrame();
    Input::MouseButton(true, {1, 1});
    Input::MouseButton(false, {1, 1});
    Input::MouseButton(true, {2, 2});  // queued behind the release
    // At this point the first press is showing, with a release and a second press behind it.
    // Looking only at the current state would miss that second press, which would later come up
    // with no release to follow it.
    Input::CancelAll();
    // Five frames are more than the few queued changes need at one per frame, so the check below
    // sees the settled state.
    for (int frame = 0; frame < 5; ++frame) {
        Input::BeginFrame();
    }
    EXPECT_FALSE(Input::GetMouseButton(0)) << "a cancelled gesture must not leave the button held";
}

TEST_F(InputTest, ACancelQueuedBehindAPressIsStillACancelInItsOwnFrame) {
    Input::BeginFrame();
    Input::MouseButton(true, {1, 1});
    Input::MouseCancel({3, 3});  // same frame as the press: waits for the next
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::MouseButtonCancelled());
    // The cancel brings its own position along when its frame comes.
    EXPECT_EQ(Input::MousePosition(), (platform::Vec3{3, 3, 0}));
    Input::BeginFrame();
    Input::MouseButton(true, {1, 1});
    // Gives the press a frame of its own, so that the release below counts at once instead of
    // being queued.
    Input::BeginFrame();
    Input::MouseButton(false, {1, 1});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::MouseButtonCancelled()) << "a plain release is no cancel";
}

TEST_F(InputTest, KeysCountForOneFrame) {
    Input::BeginFrame();
    Input::KeyDown(platform::Key::ESCAPE);
    EXPECT_TRUE(Input::GetKeyDown(platform::Key::ESCAPE));
    EXPECT_FALSE(Input::GetKeyDown(platform::Key::BACK));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(platform::Key::ESCAPE));
}

}  // namespace
