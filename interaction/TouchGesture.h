// How a touch reads as a gesture: when it turns into a drag and which message its end sends to
// each target. Pure rules over the gesture's numbers, so thresholds are testable without input.
#pragma once

#include <string_view>

#include "platform/core/Vec3.h"

namespace TouchGesture {

enum class Ending { SWIPE, DRAG, TAP, CANCEL };

// A touch becomes a drag once it has gone strictly further than the threshold from its start.
bool IsBeyondMove(platform::Vec3 displacement, float moveSqrMagnitude);

// The first that applies: a quick long flick is a swipe even when it also dragged; then a drag;
// then a release on the target is a tap; anything else cancels.
Ending Classify(platform::Vec3 delta, float deltaTime, bool dragging, bool endsOnTarget,
                float swipeSqrMagnitude, float swipeDuration);

// "OnSwipeEnd", "OnDragEnd", "OnTouchEnd" or "OnTouchCancel".
std::string_view MessageFor(Ending ending);

}  // namespace TouchGesture
