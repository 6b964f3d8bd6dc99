// Overlay set-up and fade.
#include "ui/Overlay.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"
#include "ui/Easing.h"

void Overlay::Awake() {
    // Tinted at once: a screen fades the sheet right after creating it, before its first frame,
    // and the fade must start from the tint's opacity.
    _renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
    if (_renderer != nullptr) {
        _renderer->SetColor(color);
    }
}

void Overlay::Start() {
    if (_renderer != nullptr && !_fading) {
        _renderer->SetColor(color);
    }
    // Twice the screen, so it covers the view from anywhere near the centre.
    GetTransform().SetLocalScale(
        {2.0f * Util::GetScreenWidthInUnits(), 2.0f * Util::GetScreenHeightInUnits(), 0.0f});
}

void Overlay::FadeTo(float alpha, float time) {
    _startAlpha = _renderer != nullptr ? _renderer->GetColor().a : color.a;
    _desiredAlpha = alpha;
    _currentTime = 0.0f;
    _desiredTime = time;
    _fading = true;
}

void Overlay::FadeOut(float time) {
    FadeTo(0.0f, time);
}

void Overlay::Update() {
    if (!_fading) {
        return;
    }
    _currentTime += platform::Time::DeltaTime();
    const bool done = _currentTime >= _desiredTime;
    const float t =
        done ? 1.0f : std::clamp(Easing::Cubic::Out(_currentTime / _desiredTime), 0.0f, 1.0f);
    // At the end the target itself, not start + (target - start), which can miss it by a
    // rounding step and leave the fade running for ever.
    const float a = done ? _desiredAlpha : _startAlpha + (_desiredAlpha - _startAlpha) * t;
    if (_renderer != nullptr) {
        _renderer->SetColor({color.r, color.g, color.b, a});
    }
    if (a == _desiredAlpha) {
        _fading = false;
    }
}
