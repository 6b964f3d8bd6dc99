// The frame grid: slots of one period, late frames drop to the next free slot.
#include "platform/core/FramePacing.h"

#include <cmath>

namespace platform {

FramePlan PlanNextFrame(double lastDeadline, double frameStart, double now, double period,
                        bool vsync) {
    FramePlan plan;
    if (!(period > 0.0)) {
        plan.deadline = now;
        return plan;
    }
    if (vsync && now - frameStart >= 0.5 * period) {
        plan.deadline = now;  // the display set the pace; the grid starts again from here
        return plan;
    }
    double next = lastDeadline + period;
    if (next > now + period) {
        next = now + period;  // the clock went back, or the grid is stale: never sleep longer
    } else if (next <= now) {
        const double behind = std::floor((now - lastDeadline) / period);
        plan.dropped = static_cast<int>(behind);
        next = lastDeadline + period * (behind + 1.0);
        if (next <= now) {
            next += period;  // rounding at an exact slot edge
            ++plan.dropped;
        }
    }
    plan.deadline = next;
    plan.sleep = next - now;
    return plan;
}

}  // namespace platform
