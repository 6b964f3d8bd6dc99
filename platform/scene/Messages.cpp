// Touch message delivery by name.
#include "platform/scene/Messages.h"

#include <array>
#include <utility>

#include "platform/scene/GameObject.h"

namespace platform {
namespace {

using Handler = void (Component::*)(Vec3);

// Turns a message name into a call of the matching Component handler on the target's components,
// in list order. Names must match exactly, including case.
constexpr std::array<std::pair<std::string_view, Handler>, 6> kHandlers{{
    {"OnTouchStart", &Component::OnTouchStart},
    {"OnTouchMove", &Component::OnTouchMove},
    {"OnTouchEnd", &Component::OnTouchEnd},
    {"OnTouchCancel", &Component::OnTouchCancel},
    {"OnDragEnd", &Component::OnDragEnd},
    {"OnSwipeEnd", &Component::OnSwipeEnd},
}};

}  // namespace

bool SendTouchMessage(GameObject& target, std::string_view message, Vec3 payload) {
    for (const auto& [name, handler] : kHandlers) {
        if (name != message) {
            continue;
        }
        // Still true: the result says the name is known, not that a handler ran.
        if (!target.ActiveInHierarchy()) {
            return true;
        }
        // A handler may add components; those added during delivery are not told.
        const size_t count = target.Components().size();
        // Indexed and bounded by the current size too, because a handler that adds a component may
        // reallocate the list and break an iterator.
        for (size_t i = 0; i < count && i < target.Components().size(); ++i) {
            (target.Components()[i].get()->*handler)(payload);
        }
        return true;
    }
    return false;
}

}  // namespace platform
