// Frames at the game's target rate from a display that calls back at its own rate (a browser's
// animation frames come at 60, 90, 120 or 144 Hz). A pure function of the timestamps it is given,
// so it can be checked without a display.
#pragma once

namespace platform {

struct DisplayPacer final {
    double credit = 0.0;        // milliseconds banked towards the next game frame
    double lastCallMs = -1.0;   // the previous callback's timestamp
    double lastFrameMs = -1.0;  // the previous game frame's timestamp
};

// Called at every display callback with its timestamp. Returns the seconds the game frame due now
// covers, or 0 when no frame is due yet. Callbacks at the target rate or slower each make a frame;
// faster ones are thinned to the target rate on average (90 Hz gives two frames in three). After a
// gap longer than `stallSeconds` (a hidden page, a stalled tab) the frame covers one period, so the
// game does not jump.
double PaceDisplayFrame(DisplayPacer& pacer, double nowMs, double targetRate, double stallSeconds);

}  // namespace platform
