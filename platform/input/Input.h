// The frame's input: the current touches, the mouse and a few keys. Real events (SDL) and
// scripted steps (the headless driver, tests) fill the same state.
#pragma once

#include <vector>

#include "platform/core/Vec3.h"

namespace platform {

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, CANCELED };

// Positions are screen pixels of the scene's layout, y counting down from the top.
struct Touch final {
    long long fingerId = 0;
    Vec3 position{};
    TouchPhase phase = TouchPhase::BEGAN;
};

enum class Key { ESCAPE, BACK };

namespace Input {
int TouchCount();
// The i-th current touch, in the order fingers went down.
const Touch& GetTouch(int index);
Vec3 MousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
// The release this frame was the platform taking the press away (a cancelled gesture), not the
// player letting go.
bool MouseButtonCancelled();
bool GetKeyDown(Key key);
// Phones take the touch path; the desktop takes the mouse path.
bool IsMobilePlatform();
void SetMobilePlatform(bool mobile);

// Engine and input sources: one frame's worth of changes.
void BeginFrame();  // ends last frame's transitions (began -> stationary, ended touches removed)
void FingerDown(long long fingerId, Vec3 position);
void FingerMove(long long fingerId, Vec3 position);
void FingerUp(long long fingerId, Vec3 position);
void FingerCancel(long long fingerId, Vec3 position);
void MouseMove(Vec3 position);
// A press and a release in the same frame are split over two frames, so no click is lost.
void MouseButton(bool down, Vec3 position);
// The press ends as cancelled: the gesture is taken away where it is.
void MouseCancel(Vec3 position);
void KeyDown(Key key);
// The window lost focus or the platform took the pointer: every gesture ends now.
void CancelAll();
// A platform screen over the game (the desktop leaderboard list) takes all input: the game sees
// no touches and no mouse buttons while it is captured. The screen reads the raw state.
void SetCaptured(bool captured);
bool Captured();
bool RawMouseButtonUp();
bool RawTouchEnded();
void Reset();
}  // namespace Input

}  // namespace platform
