// Toggle set-up, the touch that flips it and the half-second slide that follows.
#include "ui/UIToggle.h"

#include <algorithm>
#include <utility>

#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ColorUtil.h"
#include "services/HapticsManager.h"
#include "services/SoundManager.h"
#include "ui/Easing.h"

using platform::Color;
using platform::Vec3;

namespace {

// Runs a two-state switch whose state changes at once while its look catches up over half a
// second. Awake finds the parts and shows the starting state through Set. A touch goes through
// OnTouchEnd to DoToggle, which flips the state, raises one of two sliding flags and tells the
// callback; Update then moves the knob and blends the track until the time is up. Opacity is kept
// apart and multiplied in at each painting, so a fade and a slide can overlap.
constexpr float TOGGLE_TIME = 0.5f;

}  // namespace

void UIToggle::Awake() {
    platform::GameObject& self = GetGameObject();
    _collider = self.GetComponent<platform::BoxCollider2D>();
    _body = self.FindChild("Body");
    _bodyRenderer = _body != nullptr ? _body->GetComponent<platform::SpriteRenderer>() : nullptr;
    _inner = self.FindChild("Inner");
    _innerRenderer = _inner != nullptr ? _inner->GetComponent<platform::SpriteRenderer>() : nullptr;
    _onPosition = {0.175f, 0.0f, 0.0f};
    _offPosition = {-0.175f, 0.0f, 0.0f};
    _offColor = {0.0f, 0.0f, 0.0f, 0.5f};
    _onColor = Util::HexToColor("#2AAD1E");
    // The body is left out because its colour depends on the state and PaintBody sets it. These
    // two are scaled from the colour recorded here, so repeated fades don't wear it down.
    for (const char* part : {"Rim", "Inner"}) {
        if (platform::GameObject* o = self.FindChild(part)) {
            if (auto* sprite = o->GetComponent<platform::SpriteRenderer>()) {
                _fixedParts.emplace_back(sprite, sprite->GetColor());
            }
        }
    }
    // Comes last, since Set uses the parts, positions and colours filled in above.
    Set(On);
}

void UIToggle::Set(bool on) {
    On = on;
    // Shown at once, so an animation still running must not move it on later frames.
    _isTogglingOn = false;
    _isTogglingOff = false;
    if (_inner != nullptr) {
        _inner->GetTransform().SetLocalPosition(on ? _onPosition : _offPosition);
    }
    PaintBody(on ? _onColor : _offColor);
}

void UIToggle::PaintBody(Color color) {
    if (_bodyRenderer != nullptr) {
        _bodyRenderer->SetColor({color.r, color.g, color.b, color.a * _opacity});
    }
}

void UIToggle::SetOpacity(float opacity) {
    _opacity = opacity;
    for (const auto& [sprite, color] : _fixedParts) {
        sprite->SetColor({color.r, color.g, color.b, color.a * opacity});
    }
    // During a slide the track is left to Animate, which uses the new opacity on its next frame;
    // painting the end colour here would make it flash.
    if (!_isTogglingOn && !_isTogglingOff) {
        PaintBody(On ? _onColor : _offColor);
    }
}

void UIToggle::SetTouchArea(platform::Vec2 size, platform::Vec2 offset) {
    if (_collider != nullptr) {
        _collider->SetSize(size);
        _collider->SetOffset(offset);
    }
}

void UIToggle::SetCallback(std::function<void(bool)> callback) {
    _callback = std::move(callback);
}

void UIToggle::EnableTouch() {
    if (_collider != nullptr) {
        _collider->SetEnabled(true);
    }
}

void UIToggle::DisableTouch() {
    if (_collider != nullptr) {
        _collider->SetEnabled(false);
    }
}

void UIToggle::OnTouchEnd(Vec3) {
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayPickup();
    }
    if (HapticsManager::Instance != nullptr) {
        HapticsManager::Instance->Selection();
    }
    DoToggle();
}

void UIToggle::DoToggle() {
    _currentToggleTime = 0.0f;
    _desiredToggleTime = TOGGLE_TIME;
    const bool wasOn = On;
    On = !On;
    _isTogglingOn = On;
    _isTogglingOff = wasOn;
    // The state and flags are settled before the callback runs, so a callback that calls Set has
    // the last word and stops the slide.
    if (_callback) {
        // A copy runs, so a callback that replaces the toggle's callback stays safe.
        const std::function<void(bool)> callback = _callback;
        callback(On);
    }
}

void UIToggle::Update() {
    if (_isTogglingOn) {
        Animate(_offPosition, _onPosition, _offColor, _onColor, _isTogglingOn);
    } else if (_isTogglingOff) {
        Animate(_onPosition, _offPosition, _onColor, _offColor, _isTogglingOff);
    }
}

void UIToggle::Animate(Vec3 fromPosition, Vec3 toPosition, Color fromColor, Color toColor,
                       bool& running) {
    _currentToggleTime += platform::Time::DeltaTime();
    // At 0.25 s the eased value is 1 - 0.5 * 0.5 * 0.5 = 0.875, which puts a knob turning on at
    // -0.175 + 0.35 * 0.875, about 0.131. The clamp makes the last frame land exactly on the end.
    const float t =
        std::clamp(Easing::Cubic::Out(_currentToggleTime / _desiredToggleTime), 0.0f, 1.0f);
    if (_inner != nullptr) {
        _inner->GetTransform().SetLocalPosition(Vec3::Lerp(fromPosition, toPosition, t));
    }
    PaintBody(Util::LerpColor(fromColor, toColor, t));
    if (_currentToggleTime >= _desiredToggleTime) {
        running = false;
    }
}
