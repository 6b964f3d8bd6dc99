// The interactive frame loop: SDL events into the input state, one frame, then vsync or a sleep to
// the next slot of the target frame rate.
#pragma once

namespace platform {
class Engine;
class SdlRenderDevice;
}  // namespace platform

namespace app {
class Autoplay;

struct LoopStats final {
    unsigned long long frames = 0;
    unsigned long long dropped = 0;  // frame slots given up to late frames
    double seconds = 0.0;
};

// Runs until the window closes (or an SDL_QUIT arrives). With a bot, the bot feeds the input each
// frame after the player's events.
LoopStats RunWindowLoop(platform::Engine& engine, platform::SdlRenderDevice& device,
                        Autoplay* bot = nullptr);
}  // namespace app
