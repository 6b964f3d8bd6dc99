// Frame pacing on a made-up clock: a quick frame sleeps to its slot, a late one drops the slots
// it ran over and still sleeps, and vsync only counts when the present really waited.
#include "platform/core/FramePacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::PlanNextFrame;

constexpr double P = 1.0 / 60.0;

TEST(FramePacingTest, FramesAimAtAFixedGridAndNeverRunWithoutSleeping) {
    struct Case {
        const char* name;
        double lastDeadline, frameStart, now;
        bool vsync;
        double deadline;
        int dropped;
    };
    const std::vector<Case> cases = {
        {"quick frame sleeps to the next slot", 1.0, 1.0, 1.004, false, 1.0 + P, 0},
        {"a frame that started late keeps the grid", 1.0, 1.002, 1.010, false, 1.0 + P, 0},
        {"late by a little drops one slot", 1.0, 1.0, 1.0 + 1.2 * P, false, 1.0 + 2 * P, 1},
        {"late by three slots drops three", 1.0, 1.0, 1.0 + 3.5 * P, false, 1.0 + 4 * P, 3},
        {"exactly on a slot edge waits a whole slot", 0.0, 0.0, 0.5, false, 0.5 + P, 30},
        {"the clock went back", 5.0, 1.0, 1.001, false, 1.001 + P, 0},
        {"vsync that waited sets the pace", 1.0, 1.0, 1.0 + 0.9 * P, true, 1.0 + 0.9 * P, 0},
        {"vsync that did not wait is paced", 1.0, 1.0, 1.001, true, 1.0 + P, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = PlanNextFrame(c.lastDeadline, c.frameStart, c.now, P, c.vsync);
        EXPECT_NEAR(plan.deadline, c.deadline, 1e-9);
        EXPECT_EQ(plan.dropped, c.dropped);
        EXPECT_NEAR(plan.sleep, plan.deadline - c.now, 1e-12);
        EXPECT_GE(plan.sleep, 0.0);
        if (!c.vsync) {
            EXPECT_GT(plan.sleep, 0.0) << "without vsync every frame sleeps";
        }
    }
}

// A made-up loop over a simulated second: cheap frames run once a slot, frames that cost 1.5 slots
// every other slot and frames of 2.2 slots every third, each followed by a sleep.
TEST(FramePacingTest, ASlowLoopDropsFramesAndSleepsTheRest) {
    for (const double cost : {0.2 * P, 1.5 * P, 2.2 * P}) {
        SCOPED_TRACE(cost / P);
        double clock = 0.0, deadline = 0.0;
        int frames = 0;
        while (clock < 1.0) {
            const double start = clock;
            clock += cost;
            ++frames;
            const auto plan = PlanNextFrame(deadline, start, clock, P, false);
            ASSERT_GT(plan.sleep, 0.0);
            clock += plan.sleep;
            deadline = plan.deadline;
        }
        const int slotsPerFrame = static_cast<int>(cost / P) + 1;
        EXPECT_NEAR(static_cast<double>(frames), 60.0 / slotsPerFrame, 1.0);
    }
    EXPECT_EQ(PlanNextFrame(0.0, 0.0, 1.0, 0.0, false).sleep, 0.0) << "no period, no pacing";
}

}  // namespace
