// Input state kept frame by frame.
#include "platform/input/Input.h"

#include <algorithm>
#include <deque>
#include <set>

namespace platform {
namespace {

// Gathers touch, mouse and key events into one shared State that is read as a snapshot of the
// frame. Event functions change it between calls to BeginFrame, which clears the one-frame flags
// and then lets through what was held back: ends of touches that had only just begun, and one
// queued button transition. While input is captured the state keeps updating, but TouchCount and
// the GetMouseButton functions report nothing.
struct State {
    std::vector<Touch> touches;
    Vec3 mouse{};
    bool held = false;
    bool down = false;
    bool up = false;
    bool cancelled = false;  // this frame's release was a cancel
    struct Button {
        bool down;
        bool cancel;
        Vec3 position;
    };
    std::deque<Button> queuedButtons;  // transitions waiting for a later frame
    std::set<Key> keys;
    bool mobile = false;
    bool captured = false;
    struct PendingEnd {
        long long fingerId;
        Vec3 position;
        TouchPhase phase;
    };
    std::vector<PendingEnd> pendingEnds;  // ends of touches that began this same frame
};

State& S() {
    static State state;
    return state;
}

// Passes over finished touches, which stay listed until the next BeginFrame, so an id used again
// in the meantime counts as a new touch. The pointer holds only until the list changes.
Touch* Find(long long fingerId) {
    for (Touch& t : S().touches) {
        if (t.fingerId == fingerId && t.phase != TouchPhase::ENDED &&
            t.phase != TouchPhase::CANCELED) {
            return &t;
        }
    }
    return nullptr;
}

// Raises a flag only when held really changes: a second press or a stray release moves the mouse
// and does nothing more.
void ApplyButton(bool down, bool cancel, Vec3 position) {
    State& s = S();
    s.mouse = position;
    if (down && !s.held) {
        s.held = true;
        s.down = true;
    } else if (!down && s.held) {
        s.held = false;
        s.up = true;
        s.cancelled = cancel;
    }
}

void QueueButton(bool down, bool cancel, Vec3 position) {
    State& s = S();
    // Allows one transition per frame: a press and release arriving together show down in this
    // frame and up in the next. A waiting queue also holds back newcomers, which keeps them in
    // order.
    if (s.down || s.up || !s.queuedButtons.empty()) {
        s.queuedButtons.push_back({down, cancel, position});
        return;
    }
    ApplyButton(down, cancel, position);
}

}  // namespace

int Input::TouchCount() {
    return S().captured ? 0 : static_cast<int>(S().touches.size());
}

const Touch& Input::GetTouch(int index) {
    static const Touch none{};
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : none;
}

Vec3 Input::MousePosition() {
    return S().mouse;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && !S().captured && S().held;
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && !S().captured && S().down;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && !S().captured && S().up;
}
bool Input::MouseButtonCancelled() {
    return S().up && S().cancelled;
}
bool Input::GetKeyDown(Key key) {
    return S().keys.contains(key);
}
bool Input::IsMobilePlatform() {
    return S().mobile;
}
void Input::SetMobilePlatform(bool mobile) {
    S().mobile = mobile;
}

void Input::BeginFrame() {
    State& s = S();
    // Must come before the phases are reset, or finished touches would turn STATIONARY and live
    // on.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::ENDED || t.phase == TouchPhase::CANCELED;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::STATIONARY;
    }
    std::vector<State::PendingEnd> ends;
    ends.swap(s.pendingEnds);
    for (const auto& e : ends) {
        // Runs after the reset above, so the held-back end is the phase this frame shows.
        if (Touch* t = Find(e.fingerId)) {
            t->position = e.position;
            t->phase = e.phase;
        }
    }
    s.down = false;
    s.up = false;
    s.cancelled = false;
    s.keys.clear();
    // Needs the flags cleared first, as ApplyButton sets them again for the new frame.
    if (!s.queuedButtons.empty()) {
        const State::Button b = s.queuedButtons.front();
        s.queuedButtons.pop_front();
        ApplyButton(b.down, b.cancel, b.position);
    }
}

void Input::FingerDown(long long fingerId, Vec3 position) {
    if (Touch* t = Find(fingerId)) {
        t->position = position;
        return;
    }
    S().touches.push_back(Touch{fingerId, position, TouchPhase::BEGAN});
}

void Input::FingerMove(long long fingerId, Vec3 position) {
    if (Touch* t = Find(fingerId)) {
        t->position = position;
        // A touch that moves in its first frame stays BEGAN, so its start is not hidden; only the
        // position follows.
        if (t->phase != TouchPhase::BEGAN) {
            t->phase = TouchPhase::MOVED;
        }
    }
}

namespace {
// A touch that began this frame ends next frame, so its start is always seen first.
void EndTouch(long long fingerId, Vec3 position, TouchPhase phase) {
    if (Touch* t = Find(fingerId)) {
        if (t->phase == TouchPhase::BEGAN) {
            S().pendingEnds.push_back({fingerId, position, phase});
            return;
        }
        t->position = position;
        t->phase = phase;
    }
}
}  // namespace

void Input::FingerUp(long long fingerId, Vec3 position) {
    EndTouch(fingerId, position, TouchPhase::ENDED);
}

void Input::FingerCancel(long long fingerId, Vec3 position) {
    EndTouch(fingerId, position, TouchPhase::CANCELED);
}

void Input::MouseMove(Vec3 position) {
    // Queued transitions carry their own positions, so a later move must not shift the pointer
    // ahead of them.
    if (S().queuedButtons.empty()) {
        S().mouse = position;
    }
}

void Input::MouseButton(bool down, Vec3 position) {
    QueueButton(down, false, position);
}

void Input::MouseCancel(Vec3 position) {
    QueueButton(false, true, position);
}

void Input::KeyDown(Key key) {
    S().keys.insert(key);
}

void Input::CancelAll() {
    State& s = S();
    for (Touch& t : s.touches) {
        if (t.phase != TouchPhase::ENDED && t.phase != TouchPhase::CANCELED) {
            // EndTouch changes phases or fills pendingEnds but never resizes the touch list, so
            // the loop stays valid.
            EndTouch(t.fingerId, t.position, TouchPhase::CANCELED);
        }
    }
    // The last queued transition tells how the button will end up. If that is a release while held
    // is still true, the extra cancel later finds nothing held and raises no flag.
    if (s.held || (!s.queuedButtons.empty() && s.queuedButtons.back().down)) {
        MouseCancel(s.mouse);
    }
}

void Input::SetCaptured(bool captured) {
    S().captured = captured;
}
bool Input::Captured() {
    return S().captured;
}
bool Input::RawMouseButtonUp() {
    return S().up;
}
bool Input::RawTouchEnded() {
    return std::any_of(S().touches.begin(), S().touches.end(),
                       [](const Touch& t) { return t.phase == TouchPhase::ENDED; });
}

void Input::Reset() {
    // Also clears the mobile and captured settings, which BeginFrame leaves alone.
    S() = State{};
}

}  // namespace platform
