// Gesture thresholds and the choice of end message.
#include "interaction/TouchGesture.h"

namespace TouchGesture {

// Turns a touch's displacement, duration and state into a gesture ending and the message that
// reports it, keeping no state of its own.
bool IsBeyondMove(platform::Vec3 displacement, float moveSqrMagnitude) {
    return displacement.SqrMagnitude() > moveSqrMagnitude;
}

Ending Classify(platform::Vec3 delta, float deltaTime, bool dragging, bool endsOnTarget,
                float swipeSqrMagnitude, float swipeDuration) {
    // Both limits are strict: with limits 0.9 and 0.5, a squared length of 1.0 in 0.3 s is a
    // swipe, but in exactly 0.5 s it is not.
    if (delta.SqrMagnitude() > swipeSqrMagnitude && deltaTime < swipeDuration) {
        return Ending::SWIPE;
    }
    if (dragging) {
        return Ending::DRAG;
    }
    return endsOnTarget ? Ending::TAP : Ending::CANCEL;
}

std::string_view MessageFor(Ending ending) {
    switch (ending) {
        case Ending::SWIPE:
            return "OnSwipeEnd";
        case Ending::DRAG:
            return "OnDragEnd";
        case Ending::TAP:
            return "OnTouchEnd";
        case Ending::CANCEL:
            return "OnTouchCancel";
    }
    return "OnTouchCancel";
}

}  // namespace TouchGesture
