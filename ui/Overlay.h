// A full-screen tinted sheet that fades its opacity to a target; screens dim what lies behind a
// menu or popup with it.
#pragma once

#include "platform/core/Color.h"
#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class Overlay final : public platform::Component {
public:
    // Scene data: the tint; its alpha is the opacity at start (normally 0, so the game shows).
    platform::Color color{0.0f, 0.0f, 0.0f, 0.0f};

    void Awake() override;
    void Start() override;
    void Update() override;

    // From the present opacity; a new fade replaces a running one.
    void FadeTo(float alpha, float time);
    void FadeOut(float time);

private:
    platform::SpriteRenderer* _renderer = nullptr;
    float _startAlpha = 0.0f;
    float _desiredAlpha = 0.0f;
    float _currentTime = 0.0f;
    float _desiredTime = 0.0f;
    bool _fading = false;
};
