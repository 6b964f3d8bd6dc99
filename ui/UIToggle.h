// An on/off switch: the knob slides and the track turns green when on, and a callback is told
// the new state after each touch.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class BoxCollider2D;
class GameObject;
class SpriteRenderer;
}  // namespace platform

class UIToggle final : public platform::Component {
public:
    // Scene data: the state shown at creation.
    bool On = false;

    void Awake() override;
    void Update() override;

    // Shows the state at once: no animation and no callback.
    void Set(bool on);
    void SetCallback(std::function<void(bool)> callback);
    void EnableTouch();
    void DisableTouch();
    // The area that answers a touch, around the switch: an options row makes its whole row the
    // target.
    void SetTouchArea(platform::Vec2 size, platform::Vec2 offset);
    // Multiplies the opacity of track, rim and knob: a sheet fading in or out.
    void SetOpacity(float opacity);

    void OnTouchEnd(platform::Vec3 pos) override;

private:
    void DoToggle();
    void PaintBody(platform::Color color);
    void Animate(platform::Vec3 fromPosition, platform::Vec3 toPosition, platform::Color fromColor,
                 platform::Color toColor, bool& running);

    platform::BoxCollider2D* _collider = nullptr;
    platform::GameObject* _body = nullptr;
    platform::SpriteRenderer* _bodyRenderer = nullptr;
    platform::GameObject* _inner = nullptr;
    platform::SpriteRenderer* _innerRenderer = nullptr;
    std::vector<std::pair<platform::SpriteRenderer*, platform::Color>> _fixedParts;
    std::function<void(bool)> _callback;
    float _opacity = 1.0f;
    platform::Vec3 _onPosition{0.175f, 0.0f, 0.0f};
    platform::Vec3 _offPosition{-0.175f, 0.0f, 0.0f};
    platform::Color _onColor = platform::Color::Black();
    platform::Color _offColor{0.0f, 0.0f, 0.0f, 0.5f};
    bool _isTogglingOn = false;
    bool _isTogglingOff = false;
    float _currentToggleTime = 0.0f;
    float _desiredToggleTime = 0.5f;
};
