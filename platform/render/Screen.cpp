// Screen measures, fixed for each scene when it loads.
#include "platform/render/Screen.h"

#include <algorithm>

namespace platform {
namespace {
int g_width = 1080;
int g_height = 2340;
int g_safeTop = 0;
int g_safeBottom = 0;
}  // namespace

int Screen::Width() {
    return g_width;
}
int Screen::Height() {
    return g_height;
}

PixelRect Screen::SafeArea() {
    const int top = std::clamp(g_safeTop, 0, g_height);
    // The bottom cut gets only what the top leaves, so the height never goes negative: a height of
    // 100 cut by 80 and 50 gives bottom 20 and an empty area.
    const int bottom = std::clamp(g_safeBottom, 0, g_height - top);
    return {0, top, g_width, g_height - top - bottom};
}

void Screen::Configure(int width, int height, int safeTop, int safeBottom) {
    // At least 1, so SafeArea's clamp limits stay in order.
    g_width = std::max(width, 1);
    g_height = std::max(height, 1);
    g_safeTop = safeTop;
    g_safeBottom = safeBottom;
}

}  // namespace platform
