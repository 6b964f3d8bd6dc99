// Event callbacks. Each returns true for the events the game uses, so the browser neither scrolls,
// zooms nor sends the mouse events it would otherwise make up from a touch.
#include "platform/input/web/WebInput.h"

#include <emscripten/html5.h>

#include <string_view>

#include "platform/input/Input.h"

// platform/input/web/input.js
extern "C" {
int ozrith_web_input_is_touch_device();
void ozrith_web_input_on_pointer_cancel(const char* target, void (*callback)(double x, double y));
}

namespace platform {
namespace {

constexpr const char* kCanvas = "#canvas";
// The mouse's own finger id when the mouse stands in for a finger.
constexpr long long kMouseFinger = -1;

struct State {
    WebInput::ToLayout toLayout;
    bool mobile = false;
    long long primary = 0;  // the finger that also drives the mouse
    bool primaryDown = false;
    bool mouseDown = false;
};

State& S() {
    static State state;
    return state;
}

Vec3 At(float x, float y) {
    return S().toLayout ? S().toLayout(x, y) : Vec3{x, y, 0.0f};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    State& s = S();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged == 0) {
            continue;  // an ended touch is still listed, marked as changed
        }
        const long long id = t.identifier;
        const Vec3 p = At(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
        const bool primary = s.primaryDown && id == s.primary;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                Input::FingerDown(id, p);
                if (!s.primaryDown && !s.mouseDown) {
                    s.primary = id;
                    s.primaryDown = true;
                    Input::MouseButton(true, p);
                }
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                Input::FingerMove(id, p);
                if (primary) {
                    Input::MouseMove(p);
                }
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                Input::FingerUp(id, p);
                if (primary) {
                    s.primaryDown = false;
                    Input::MouseButton(false, p);
                }
                break;
            default:  // cancelled: the gesture is taken away where it is, nothing dropped
                Input::FingerCancel(id, p);
                if (primary) {
                    s.primaryDown = false;
                    Input::MouseCancel(p);
                }
                break;
        }
    }
    // A cancel cannot be prevented: asking to would only make the browser complain.
    return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    State& s = S();
    const Vec3 p = At(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || s.primaryDown) {
                return EM_FALSE;
            }
            s.mouseDown = true;
            Input::MouseButton(true, p);
            if (s.mobile) {
                Input::FingerDown(kMouseFinger, p);
            }
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (s.primaryDown) {
                return EM_FALSE;
            }
            Input::MouseMove(p);
            if (s.mobile && s.mouseDown) {
                Input::FingerMove(kMouseFinger, p);
            }
            return EM_TRUE;
        default:  // up
            if (e->button != 0 || !s.mouseDown) {
                return EM_FALSE;
            }
            s.mouseDown = false;
            Input::MouseButton(false, p);
            if (s.mobile) {
                Input::FingerUp(kMouseFinger, p);
            }
            return EM_TRUE;
    }
}

// A pointer the browser took away (a system gesture, a pen leaving): the press the mouse events
// started is cancelled. Touches end through touchcancel, which comes with it.
void OnPointerCancel(double x, double y) {
    State& s = S();
    if (!s.mouseDown) {
        return;
    }
    const Vec3 p = At(static_cast<float>(x), static_cast<float>(y));
    s.mouseDown = false;
    Input::MouseCancel(p);
    if (s.mobile) {
        Input::FingerCancel(kMouseFinger, p);
    }
}

// Losing the page or its focus ends every gesture, as lifting the finger would not.
void EndEverything() {
    S().primaryDown = false;
    S().mouseDown = false;
    Input::CancelAll();
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    EndEverything();
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (e->hidden != 0) {
        EndEverything();
    }
    return EM_FALSE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat == 0 && std::string_view(e->key) == "Escape") {
        Input::KeyDown(Key::ESCAPE);
        return EM_TRUE;
    }
    return EM_FALSE;
}

}  // namespace

void WebInput::Attach(ToLayout toLayout) {
    State& s = S();
    s.toLayout = std::move(toLayout);
    s.mobile = ozrith_web_input_is_touch_device() != 0;
    Input::SetMobilePlatform(s.mobile);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    ozrith_web_input_on_pointer_cancel(kCanvas, OnPointerCancel);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
}

}  // namespace platform
