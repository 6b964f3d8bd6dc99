// The engine's current render device.
#include "platform/render/RenderDevice.h"

namespace platform {
namespace {
RenderDevice* g_device = nullptr;
}
void Render::SetDevice(RenderDevice* device) {
    g_device = device;
}
RenderDevice* Render::Device() {
    return g_device;
}
}  // namespace platform
