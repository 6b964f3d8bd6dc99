// The scene's camera: 60 frames per second, the 6.5 x 14 unit design area fitted into any
// screen, and a short shake on impacts.
#pragma once

#include "platform/render/Camera.h"
#include "platform/scene/Component.h"

class GameCamera final : public platform::Component {
public:
    static inline GameCamera* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Starts a shake; a new one replaces a running one. Dropped while shaking is switched off.
    void Shake(float duration, float amount);

    static void SetupFrameRate();
    // Fits the main camera once, for the screen the scene was laid out for.
    static void SetupCamera();
    // The orthographic half-height that fits the design area into a screen of this shape.
    static float FitHalfHeight(int pixelWidth, int pixelHeight);

    // The camera's resting place; the shake moves it about this point.
    static constexpr platform::Vec3 REST_POSITION{0.0f, 0.0f, -10.0f};

private:
    float _shakeDuration = 0.0f;
    float _shakeElapsed = 0.0f;
    float _shakeAmount = 0.0f;
};
