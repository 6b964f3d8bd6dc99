// The screen the current scene was laid out for: pixel size and safe area.
#pragma once

namespace platform {

struct PixelRect final {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

namespace Screen {
int Width();
int Height();
// The part of the screen clear of notches and system bars; y counts from the top.
PixelRect SafeArea();
// Engine side: the layout size for the scene being loaded, and the pixels cut top and bottom.
void Configure(int width, int height, int safeTop, int safeBottom);
}  // namespace Screen

}  // namespace platform
