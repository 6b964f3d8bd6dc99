// Button set-up, the per-frame slide, face motion and colour fade, and the touch handlers.
#include "ui/UIButton.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/Const.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ColorUtil.h"
#include "services/HapticsManager.h"
#include "services/SoundManager.h"
#include "ui/Easing.h"
#include "ui/UILabel.h"

using platform::Vec3;

namespace {

// Drives a button from three timers that Update advances: the slide, the sinking or rising of the
// face, and the colour fade. MoveTo, Press, Release and ChangeColor only record start, target and
// duration and zero their timer; Update then does the moving and painting. Awake has to come
// first, because it finds the child sprites, label and collider that the other methods work on,
// and a part the template lacks stays null and is skipped. The touch handlers choose between
// Press, Release and a refusal.
constexpr float COLOR_CHANGE_TIME = 0.3f;
constexpr platform::Color GREY{0.5f, 0.5f, 0.5f, 1.0f};
constexpr platform::Color HALF_WHITE{1.0f, 1.0f, 1.0f, 0.5f};

// The frame that ends a press usually overshoots its time, so the ratio passed in can exceed 1.
// The clamp keeps the face from travelling beyond either end of its stroke.
float ClampedCubicOut(float t) {
    return std::clamp(Easing::Cubic::Out(t), 0.0f, 1.0f);
}

platform::SpriteRenderer* SpriteOf(platform::GameObject* object) {
    return object != nullptr ? object->GetComponent<platform::SpriteRenderer>() : nullptr;
}

// Opacity scales the colour's own alpha instead of replacing it: alpha 0.5 at opacity 0.5 is drawn
// at 0.25.
void SetSpriteColor(platform::SpriteRenderer* sprite, platform::Color color, float opacity) {
    if (sprite != nullptr) {
        sprite->SetColor({color.r, color.g, color.b, color.a * opacity});
    }
}

void SetLocalPosition(platform::GameObject* object, Vec3 position) {
    if (object != nullptr) {
        object->GetTransform().SetLocalPosition(position);
    }
}

}  // namespace

platform::Color UIButton::PressColorOf(platform::Color color) {
    return Util::LerpColor(color, platform::Color::Black(), 0.25f);
}

platform::Color UIButton::DisabledColorOf(platform::Color color) {
    return Util::LerpColor(color, GREY, 0.5f);
}

// The side is to the face as in the enabled state, a press shade of it, so a greyed-out button
// keeps its raised look.
platform::Color UIButton::DisabledBottomColorOf(platform::Color color) {
    return PressColorOf(DisabledColorOf(color));
}

void UIButton::Awake() {
    platform::GameObject& self = GetGameObject();
    if (UILabel) {
        if (platform::GameObject* label = platform::Scene::Instantiate(UILabel, &self)) {
            // Inside this class the plain name UILabel means the template field, so the component
            // type needs the leading colons.
            _label = label->GetComponent<::UILabel>();
        }
    }
    _releasePosition = {0.0f, 0.125f, 0.0f};
    _pressPosition = {0.0f, 0.0f, 0.0f};
    // Has to precede EnableTouch, which does nothing while the collider is null.
    _collider = self.GetComponent<platform::BoxCollider2D>();
    EnableTouch();

    _icon = self.FindChild("Icon");
    _iconRenderer = SpriteOf(_icon);
    SetLocalPosition(_icon, _releasePosition);
    _buttonTop = self.FindChild("Top");
    _buttonTopRenderer = SpriteOf(_buttonTop);
    SetLocalPosition(_buttonTop, _releasePosition);
    _buttonBottom = self.FindChild("Bottom");
    _buttonBottomRenderer = SpriteOf(_buttonBottom);
    SetLocalPosition(_buttonBottom, _pressPosition);

    // Comes after the icon lookup, since SetText hides the icon. With an empty Text, label and
    // icon stay as their templates have them.
    if (!Text.empty()) {
        SetText(Text);
    }
    SetColor(Color);
}

void UIButton::Start() {
    if (_collider == nullptr) {
        return;
    }
    // The button's own scale only: a sheet popping open around it is not yet at its size.
    const Vec3 scale = GetTransform().LocalScale();
    const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    platform::Vec2 size = _collider->Size();
    // The collider's size is scaled along with the button, so the world minimum is divided by that
    // scale: at 0.55 the local side must be at least 1.1 / 0.55 = 2. A zero scale is left out to
    // avoid dividing by it, and the absolute value covers mirrored buttons. A scale set after
    // Start is not taken into account.
    if (sx > 0.0f) {
        size.x = std::max(size.x, MIN_TOUCH / sx);
    }
    if (sy > 0.0f) {
        size.y = std::max(size.y, MIN_TOUCH / sy);
    }
    _collider->SetSize(size);
}

void UIButton::Update() {
    const float dt = platform::Time::DeltaTime();

    // Label and icon ride on the face.
    const float faceY =
        _buttonTop != nullptr ? _buttonTop->GetTransform().LocalPosition().y : _releasePosition.y;
    // Positions are rewritten on each frame, so anything else that moves the label or icon is
    // overruled here; use SetXPositions for the horizontal offsets.
    if (_label != nullptr) {
        _label->GetTransform().SetLocalPosition({_labelX, faceY, 0.0f});
    }
    SetLocalPosition(_icon, {_iconX, faceY, 0.0f});

    // Comparing the time before and after this step finds the one frame that crosses the end, say
    // from 0.29 to 0.31 of a 0.30 slide. That frame lands on the exact target, and later frames
    // leave the transform alone. Until MoveTo is called both times start at zero, so the button
    // stays where it was placed.
    const float moveBefore = _currentMoveTime;
    _currentMoveTime += dt;
    if (_currentMoveTime < _desiredMoveTime) {
        const float k = Easing::Lerp(_currentMoveTime / _desiredMoveTime, _easingMethod, 0.0f);
        GetTransform().SetLocalPosition(_startPosition + (_targetPosition - _startPosition) * k);
    } else if (moveBefore < _desiredMoveTime) {
        GetTransform().SetLocalPosition(_targetPosition);
    }

    _currentPressTime += dt;
    if (_isPressed || _isReleased) {
        const float t = ClampedCubicOut(_currentPressTime / _desiredPressTime);
        // Worked out before the flag is cleared, so the finishing frame still moves the face to
        // its end.
        const bool done = _currentPressTime >= _desiredPressTime;
        if (_isPressed) {
            SetLocalPosition(_buttonTop, Vec3::Lerp(_releasePosition, _pressPosition, t));
            _isPressed = !done;
        } else {
            SetLocalPosition(_buttonTop, Vec3::Lerp(_pressPosition, _releasePosition, t));
            _isReleased = !done;
        }
    }

    // The same crossing test as the slide: the last step stores the exact target colours, then
    // painting stops.
    const float colorBefore = _currentColorTime;
    _currentColorTime += dt;
    if (_currentColorTime < _desiredColorTime) {
        const float t = std::clamp(_currentColorTime / _desiredColorTime, 0.0f, 1.0f);
        _topColor = Util::LerpColor(_startColorTop, _desiredColorTop, t);
        _bottomColor = Util::LerpColor(_startColorBottom, _desiredColorBottom, t);
        Paint();
    } else if (colorBefore < _desiredColorTime) {
        _topColor = _desiredColorTop;
        _bottomColor = _desiredColorBottom;
        Paint();
    }
}

void UIButton::SetText(const std::string& text) {
    if (_label != nullptr) {
        _label->SetText(text);
        _label->GetGameObject().SetActive(true);
    }
    if (_icon != nullptr) {
        _icon->SetActive(false);
    }
}

void UIButton::SetIcon(const std::string& icon) {
    if (_iconRenderer != nullptr) {
        _iconRenderer->SetSprite(icon);
    }
    if (_icon != nullptr) {
        _icon->SetActive(true);
    }
}

// Only stored here; Update applies them on its next run.
void UIButton::SetXPositions(float iconX, float labelX) {
    _iconX = iconX;
    _labelX = labelX;
}

void UIButton::SetCallback(std::function<void()> callback) {
    _callback = std::move(callback);
}

void UIButton::EnableTouch() {
    if (_collider != nullptr) {
        _collider->SetEnabled(true);
    }
}

void UIButton::DisableTouch() {
    if (_collider != nullptr) {
        _collider->SetEnabled(false);
    }
}

// The touch area stays on, so that a tap can still be answered with the refusal in OnTouchEnd;
// DisableTouch is the way to silence it. Face and side fade, while the label switches at once.
void UIButton::SetDisabled(bool isDisabled) {
    if (isDisabled) {
        ChangeColor(_disabledColor, _disabledBottomColor);
    } else {
        ChangeColor(_releaseColor, _pressColor);
    }
    if (_label != nullptr) {
        _label->SetColor(isDisabled ? HALF_WHITE : platform::Color::White());
    }
    _isDisabled = isDisabled;
}

// Starting from the current local position lets a new target be given in mid-slide without a jump.
void UIButton::MoveTo(Vec3 position, float time, Enums::EasingMethod easingMethod) {
    _startPosition = GetTransform().LocalPosition();
    _targetPosition = position;
    _currentMoveTime = 0.0f;
    _desiredMoveTime = time;
    _easingMethod = easingMethod;
}

// The resting side has the press colour, which is also what the face fades to when pressed.
// Writing the shown colours directly skips the fade.
void UIButton::SetColor(platform::Color color) {
    _releaseColor = color;
    _pressColor = PressColorOf(color);
    _disabledColor = DisabledColorOf(color);
    _disabledBottomColor = DisabledBottomColorOf(color);
    _topColor = _releaseColor;
    _bottomColor = _pressColor;
    Paint();
}

void UIButton::SetOpacity(float opacity) {
    _opacity = opacity;
    Paint();
    if (_label != nullptr) {
        _label->SetOpacity(opacity);
    }
}

// The icon is tinted white, so its picture keeps its own colours and only follows the opacity.
void UIButton::Paint() {
    SetSpriteColor(_buttonTopRenderer, _topColor, _opacity);
    SetSpriteColor(_buttonBottomRenderer, _bottomColor, _opacity);
    SetSpriteColor(_iconRenderer, platform::Color::White(), _opacity);
}

void UIButton::SetSortingLayer(const std::string& layerName) {
    if (_buttonTopRenderer != nullptr) {
        _buttonTopRenderer->SetSortingLayer(layerName);
    }
    if (_buttonBottomRenderer != nullptr) {
        _buttonBottomRenderer->SetSortingLayer(layerName);
    }
    if (_label != nullptr) {
        _label->SetSortingLayer(layerName);
    }
}

void UIButton::OnTouchStart(Vec3) {
    if (_isDisabled) {
        return;
    }
    Press();
}

void UIButton::OnTouchEnd(Vec3) {
    if (_isDisabled) {
        if (SoundManager::Instance != nullptr) {
            SoundManager::Instance->PlayPlace();
        }
        if (HapticsManager::Instance != nullptr) {
            HapticsManager::Instance->Failure();
        }
        return;
    }
    if (_callback) {
        // A copy runs: the callback may hand this button a new one, which must not free the
        // one still running.
        const std::function<void()> callback = _callback;
        callback();
    }
    // Runs after the callback so the fade heads for whatever base colour the callback has just
    // set, as happens when a leaderboard tab recolours itself.
    Release();
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayPickup();
    }
    if (HapticsManager::Instance != nullptr) {
        HapticsManager::Instance->Selection();
    }
}

void UIButton::OnSwipeEnd(Vec3) {
    ReleaseQuietly();
}

void UIButton::OnDragEnd(Vec3) {
    ReleaseQuietly();
}

void UIButton::OnTouchCancel(Vec3) {
    ReleaseQuietly();
}

// Without this check a disabled button would fade back to its enabled colours when a finger slid
// off it.
void UIButton::ReleaseQuietly() {
    if (!_isDisabled) {
        Release();
    }
}

// Press and release flags exclude each other, because Update runs a single stroke at a time.
void UIButton::Press() {
    _isPressed = true;
    _isReleased = false;
    _currentPressTime = 0.0f;
    _desiredPressTime = Const::BUTTON_PRESS_TIME;
    ChangeColor(_pressColor, _pressColor);
}

void UIButton::Release() {
    _isPressed = false;
    _isReleased = true;
    _currentPressTime = 0.0f;
    _desiredPressTime = Const::BUTTON_PRESS_TIME;
    ChangeColor(_releaseColor, _pressColor);
}

// Starts from the colours on screen, so reversing a half-finished fade begins at the blend reached
// and takes the full 0.3 s again.
void UIButton::ChangeColor(platform::Color topColor, platform::Color bottomColor) {
    _startColorTop = _topColor;
    _startColorBottom = _bottomColor;
    _desiredColorTop = topColor;
    _desiredColorBottom = bottomColor;
    _currentColorTime = 0.0f;
    _desiredColorTime = COLOR_CHANGE_TIME;
}
