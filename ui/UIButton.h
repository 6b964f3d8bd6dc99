// A push button: a raised face that sinks when touched, a label or an icon, colours derived from
// one base colour, a timed slide, and a callback fired when a touch is released on it.
#pragma once

#include <functional>
#include <string>

#include "game/Enums.h"
#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace platform {
class BoxCollider2D;
class SpriteRenderer;
}  // namespace platform
class UILabel;

class UIButton final : public platform::Component {
public:
    // Scene data: the label's template, the initial text (empty for none) and base colour.
    platform::Template UILabel;
    std::string Text;
    platform::Color Color = platform::Color::White();

    // Every control's touch area is at least this on each side, in world units, however small
    // it is drawn: 58 CSS pixels on a 360 x 740 phone, 9 mm on a 5.2-inch 720 x 1280 one.
    static constexpr float MIN_TOUCH = 1.1f;

    void Awake() override;
    // The touch area grows to MIN_TOUCH on each side at the button's own scale.
    void Start() override;
    void Update() override;

    // Shows the label with this text and hides the icon.
    void SetText(const std::string& text);
    // Shows the icon with this picture; the label is left as it is.
    void SetIcon(const std::string& icon);
    void SetXPositions(float iconX, float labelX);
    void SetCallback(std::function<void()> callback);
    // A button whose touch area is off hears no touch at all.
    void EnableTouch();
    void DisableTouch();
    // Greys the button out (or back) over 0.3 s; a disabled button refuses taps audibly.
    void SetDisabled(bool isDisabled);
    bool IsDisabled() const { return _isDisabled; }
    // Slides the whole button from where it is; the eased value is not limited, so BACK and
    // ELASTIC curves pass the target before settling on it.
    void MoveTo(platform::Vec3 position, float time, Enums::EasingMethod easingMethod);
    // Sets the base colour and derives the others, at once.
    void SetColor(platform::Color color);
    // Multiplies the opacity of face, side, icon and label: a sheet fading in or out.
    void SetOpacity(float opacity);
    // Face, side and label; the icon keeps its own layer.
    void SetSortingLayer(const std::string& layerName);

    void OnTouchStart(platform::Vec3 pos) override;
    void OnTouchEnd(platform::Vec3 pos) override;
    void OnSwipeEnd(platform::Vec3 pos) override;
    void OnDragEnd(platform::Vec3 pos) override;
    void OnTouchCancel(platform::Vec3 pos) override;

    // The colours derived from a base colour (exposed for the screens' own checks and tests).
    static platform::Color PressColorOf(platform::Color color);
    static platform::Color DisabledColorOf(platform::Color color);
    static platform::Color DisabledBottomColorOf(platform::Color color);

private:
    void Press();
    void Release();
    void ChangeColor(platform::Color topColor, platform::Color bottomColor);
    // The finger left without a tap: the face comes back, without callback or feedback.
    void ReleaseQuietly();
    void Paint();

    platform::BoxCollider2D* _collider = nullptr;
    ::UILabel* _label = nullptr;
    platform::GameObject* _icon = nullptr;
    platform::SpriteRenderer* _iconRenderer = nullptr;
    platform::GameObject* _buttonTop = nullptr;
    platform::SpriteRenderer* _buttonTopRenderer = nullptr;
    platform::GameObject* _buttonBottom = nullptr;
    platform::SpriteRenderer* _buttonBottomRenderer = nullptr;
    std::function<void()> _callback;
    bool _isDisabled = false;
    platform::Vec3 _releasePosition{0.0f, 0.125f, 0.0f};
    platform::Vec3 _pressPosition{0.0f, 0.0f, 0.0f};
    platform::Color _releaseColor = platform::Color::White();
    platform::Color _pressColor = platform::Color::White();
    platform::Color _disabledColor = platform::Color::White();
    platform::Color _disabledBottomColor = platform::Color::White();
    platform::Vec3 _startPosition{};
    platform::Vec3 _targetPosition{};
    float _currentMoveTime = 0.0f;
    float _desiredMoveTime = 0.0f;
    Enums::EasingMethod _easingMethod = Enums::EasingMethod::QUADRATIC_IN;
    bool _isPressed = false;
    bool _isReleased = false;
    float _currentPressTime = 0.0f;
    float _desiredPressTime = 0.0f;
    platform::Color _startColorTop = platform::Color::White();
    platform::Color _desiredColorTop = platform::Color::White();
    platform::Color _startColorBottom = platform::Color::White();
    platform::Color _desiredColorBottom = platform::Color::White();
    float _currentColorTime = 0.0f;
    float _desiredColorTime = 0.0f;
    platform::Color _topColor = platform::Color::White();
    platform::Color _bottomColor = platform::Color::White();
    float _opacity = 1.0f;
    float _iconX = 0.0f;
    float _labelX = 0.0f;
};
