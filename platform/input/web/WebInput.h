// The browser's input: touch events (the first finger drives the game), the mouse and the Escape
// key, from the page's canvas into the same input state the SDL loop and the driver fill.
#pragma once

#include <functional>

#include "platform/core/Vec3.h"

namespace platform {

namespace WebInput {
// Maps a point in CSS pixels from the canvas's top left corner to the layout's pixels.
using ToLayout = std::function<Vec3(float cssX, float cssY)>;
// Starts listening on "#canvas" and the window. A phone (a coarse pointer or a touch screen)
// takes the game's touch path; the mouse then acts as one more finger.
void Attach(ToLayout toLayout);
}  // namespace WebInput

}  // namespace platform
