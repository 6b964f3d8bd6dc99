// One scripted touch, as the autoplay bot and a replay make them: its points in world units, fed
// one a frame into the input state as a real finger (and the mouse, as a touch screen's first
// finger is) would press, move and lift.
#pragma once

#include <vector>

#include "platform/core/Vec3.h"

namespace app {

class Gesture final {
public:
    static Gesture Tap(platform::Vec3 at);
    // A die dragged from where it lies onto board space (x, y); the finger stops below the
    // space's centre, as the die is held above the finger.
    static Gesture DragToSpace(platform::Vec3 from, int x, int y);

    // Feeds this frame's point of the gesture as finger `finger`; true once the finger is up.
    // Call after Input::BeginFrame and before the frame runs.
    bool Step(long long finger);

private:
    std::vector<platform::Vec3> _points;  // down, moves..., up
    size_t _next = 0;
};

}  // namespace app
