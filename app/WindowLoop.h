// The interactive frame loop: SDL events into the input state, one frame, a 60 fps cap.
#pragma once

namespace platform {
class Engine;
class SdlRenderDevice;
}  // namespace platform

namespace app {
class Autoplay;
// With a bot, the bot feeds the input each frame after the player's events.
void RunWindowLoop(platform::Engine& engine, platform::SdlRenderDevice& device,
                   Autoplay* bot = nullptr);
}  // namespace app
