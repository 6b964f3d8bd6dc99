// The interactive frame loop: SDL events into the input state, one frame, a 60 fps cap.
#pragma once

namespace platform {
class Engine;
class SdlRenderDevice;
}  // namespace platform

namespace app {
void RunWindowLoop(platform::Engine& engine, platform::SdlRenderDevice& device);
}  // namespace app
