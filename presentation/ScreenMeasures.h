// The visible screen in world units, read from the main camera and the screen at every call.
#pragma once

namespace Util {
// 2 x the camera's orthographic half-height.
float GetScreenHeightInUnits();
// Screen height in units x pixel width / pixel height.
float GetScreenWidthInUnits();
// Screen height in units x safe-area pixel height / pixel height.
float GetSafeScreenHeightInUnits();
// The y of the safe area's top and bottom edges (the screen's centre is 0): what a notch or a
// home-indicator band leaves of the screen.
float GetSafeTopInUnits();
float GetSafeBottomInUnits();
}  // namespace Util
