// When the next frame may start. A pure function of the clock readings it is given, so the loop
// that sleeps on it can be checked without a clock.
#pragma once

namespace platform {

struct FramePlan final {
    double deadline = 0.0;  // the start of the next frame, in the clock's seconds
    double sleep = 0.0;     // seconds to sleep before it; never negative
    int dropped = 0;        // frame slots given up because this frame ran past them
};

// `lastDeadline` is the start the frame that just ended was aimed at, `frameStart` when it did
// start and `now` when it ended, presented. Frames are aimed at a fixed grid of `period` seconds:
// a late frame gives up the slots it ran over and waits for the next one, so a loop that cannot
// keep up drops frames rather than running flat out. Under vsync a present that waited for the
// display (the frame took half a period or more) is pacing enough; a present that came back at
// once (a hidden window, a driver without vsync) is paced like no vsync at all.
FramePlan PlanNextFrame(double lastDeadline, double frameStart, double now, double period,
                        bool vsync);

}  // namespace platform
