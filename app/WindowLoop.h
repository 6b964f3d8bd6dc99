// The interactive frame loop: SDL events into the input state, one frame, then vsync or a sleep to
// the next slot of the target frame rate.
#pragma once

namespace platform {
class Engine;
class SdlRenderDevice;
}  // namespace platform

#include <functional>

namespace app {

struct LoopStats final {
    unsigned long long frames = 0;
    unsigned long long dropped = 0;  // frame slots given up to late frames
    double seconds = 0.0;
};

// Runs until the window closes (or an SDL_QUIT arrives). With a feed (the autoplay bot, a
// replay), it feeds the input before each game frame, after the player's events. At a speed
// above 1 the game runs that many frames for each one shown (below 1, it skips some).
LoopStats RunWindowLoop(platform::Engine& engine, platform::SdlRenderDevice& device,
                        const std::function<void()>& feed = {}, double speed = 1.0);
}  // namespace app
