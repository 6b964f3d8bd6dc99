// Screen measures in world units.
#include "presentation/ScreenMeasures.h"

#include "game/Const.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace Util {

float GetScreenHeightInUnits() {
    const platform::Camera* camera = platform::Camera::Main();
    // Before a camera exists the design height is the best answer.
    return camera != nullptr ? 2.0f * camera->OrthographicSize() : Const::MIN_UNITS_HEIGHT;
}

float GetScreenWidthInUnits() {
    // With 14 units of height, a 1000 x 2000 pixel screen is 7 units wide; the float casts keep
    // the ratio from being cut to a whole number.
    return GetScreenHeightInUnits() * static_cast<float>(platform::Screen::Width()) /
           static_cast<float>(platform::Screen::Height());
}

float GetSafeScreenHeightInUnits() {
    return GetScreenHeightInUnits() * static_cast<float>(platform::Screen::SafeArea().height) /
           static_cast<float>(platform::Screen::Height());
}

namespace {
float UnitsPerPixel() {
    return GetScreenHeightInUnits() / static_cast<float>(platform::Screen::Height());
}
}  // namespace

float GetSafeTopInUnits() {
    // The safe area's y counts pixels down from the top, while world y counts up from the centre:
    // an inset of 100 in 2000 pixels at 14 units gives 7 - 0.7 = 6.3.
    return GetScreenHeightInUnits() / 2.0f -
           static_cast<float>(platform::Screen::SafeArea().y) * UnitsPerPixel();
}

float GetSafeBottomInUnits() {
    const platform::PixelRect safe = platform::Screen::SafeArea();
    // On that screen, a safe area 1800 pixels high ends 1900 pixels down, at 7 - 13.3 = -6.3.
    return GetScreenHeightInUnits() / 2.0f -
           static_cast<float>(safe.y + safe.height) * UnitsPerPixel();
}

}  // namespace Util
