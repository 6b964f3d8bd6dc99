// Named touch messages: "OnTouchStart", "OnTouchMove", "OnTouchEnd", "OnTouchCancel",
// "OnDragEnd" and "OnSwipeEnd", delivered to every component of a target object.
#pragma once

#include <string_view>

#include "platform/core/Vec3.h"

namespace platform {

class GameObject;

// Calls the handler of that name on every component of `target`, in order. A name with no
// handler, or a target that is inactive, is ignored. Returns whether the name is a known message.
bool SendTouchMessage(GameObject& target, std::string_view message, Vec3 payload);

}  // namespace platform
