// Touches made by the game's own players.
#include "app/Gesture.h"

#include "game/Board.h"
#include "game/Const.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

using platform::Vec3;

namespace app {
namespace {

// A drag moves in this many steps, a frame each, between its press and its release.
constexpr int kMoveSteps = 8;

}  // namespace

// Builds a tap or a drag as a list of world points, which Step feeds to the input state one a
// frame: the first presses, the last lifts and those between move. A tap needs its point twice,
// once for each end.
Gesture Gesture::Tap(Vec3 at) {
    Gesture g;
    g._points = {at, at};
    return g;
}

Gesture Gesture::DragToSpace(Vec3 from, int x, int y) {
    const Vec3 centre =
        Board::Instance != nullptr
            ? Board::Instance->GetDicePosition({static_cast<float>(x), static_cast<float>(y), 0.0f})
            : from;
    const Vec3 to = centre - Vec3{0.0f, Const::TOUCH_OFFSET, 0.0f};
    Gesture g;
    g._points.push_back(from);
    for (int i = 1; i <= kMoveSteps; ++i) {
        g._points.push_back(Vec3::Lerp(from, to, static_cast<float>(i) / kMoveSteps));
    }
    g._points.push_back(to);
    return g;
}

bool Gesture::Step(long long finger) {
    // A finished gesture feeds nothing more and keeps answering true.
    if (_next >= _points.size()) {
        return true;
    }
    const size_t i = _next++;
    const platform::Camera* camera = platform::Camera::Main();
    // Converted as each point is fed, so the camera of that frame counts.
    const Vec3 screen = camera != nullptr ? camera->WorldToScreenPoint(_points[i]) : _points[i];
    if (i == 0) {
        platform::Input::FingerDown(finger, screen);
        platform::Input::MouseButton(true, screen);
    } else if (i + 1 < _points.size()) {
        platform::Input::FingerMove(finger, screen);
        platform::Input::MouseMove(screen);
    } else {
        platform::Input::FingerUp(finger, screen);
        platform::Input::MouseButton(false, screen);
    }
    // True on the very call that lifts the finger.
    return _next == _points.size();
}

}  // namespace app
