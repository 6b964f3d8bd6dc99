// Frames from a display's callbacks: whatever the display's rate, the game runs at its target rate
// (or the display's, when that is slower), its clock keeps up with the wall clock, and a long gap
// costs one frame's time.
#include "platform/core/DisplayPacing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::DisplayPacer;
using platform::PaceDisplayFrame;

constexpr double kStall = 0.25;

struct Shown {
    int frames = 0;
    double gameSeconds = 0.0;
};

// Ten seconds of callbacks at `hz`, each up to `jitterMs` early or late (alternating).
Shown Display(double hz, double targetRate, double jitterMs) {
    DisplayPacer pacer;
    Shown run;
    const int calls = static_cast<int>(10.0 * hz);
    for (int i = 0; i <= calls; ++i) {
        const double jitter = (i % 2 == 0 ? 1.0 : -1.0) * jitterMs;
        const double now = 1000.0 + i * 1000.0 / hz + (i == 0 ? 0.0 : jitter);
        if (const double dt = PaceDisplayFrame(pacer, now, targetRate, kStall); dt > 0.0) {
            ++run.frames;
            run.gameSeconds += dt;
        }
    }
    return run;
}

TEST(DisplayPacingTest, AnyDisplayRateGivesTheTargetRate) {
    struct Case {
        double hz;
        double expectedFps;
    };
    for (const Case c : {Case{60, 60}, Case{90, 60}, Case{120, 60}, Case{144, 60}, Case{240, 60},
                         Case{59.94, 59.94}, Case{30, 30}, Case{45, 45}}) {
        for (const double jitter : {0.0, 1.5}) {
            SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << jitter << " ms");
            const Shown run = Display(c.hz, 60.0, jitter);
            EXPECT_NEAR(run.frames / 10.0, c.expectedFps, 1.0);
            // The game's clock follows the wall clock: nothing is lost to thinning.
            EXPECT_NEAR(run.gameSeconds, 10.0, 0.05);
        }
    }
}

TEST(DisplayPacingTest, AGapCostsOneFrameAndTheFirstFrameComesAtOnce) {
    DisplayPacer pacer;
    EXPECT_NEAR(PaceDisplayFrame(pacer, 5000.0, 60.0, kStall), 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(PaceDisplayFrame(pacer, 5016.7, 60.0, kStall), 0.0167, 1e-6);
    // The page was hidden for half a minute: one ordinary frame, then on as before.
    EXPECT_NEAR(PaceDisplayFrame(pacer, 35000.0, 60.0, kStall), 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(PaceDisplayFrame(pacer, 35016.7, 60.0, kStall), 0.0167, 1e-6);
    // A clock that went backwards is a gap too, never a negative frame.
    EXPECT_NEAR(PaceDisplayFrame(pacer, 1000.0, 60.0, kStall), 1.0 / 60.0, 1e-9);
}

}  // namespace
