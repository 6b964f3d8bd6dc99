// The base of the short-lived sprite particles (shards and dust): one fixed integration step per
// rendered frame, and back to its pool, inactive, once faded out or out of view.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class Particle : public platform::Component {
public:
    // A particle that has left the view is done, whatever its alpha.
    void OnBecameInvisible() override;

protected:
    // Activates the particle and draws it one step away from where it starts.
    void BaseInit();
    // Retires a faded particle, otherwise steps and draws it.
    void BaseUpdate();
    bool IsActive() const;
    void SetActive(bool active);

    platform::SpriteRenderer* Renderer = nullptr;
    platform::Vec3 Position{0.0f, 0.0f, 0.0f};
    // World units per frame, never scaled by the frame time.
    platform::Vec3 Velocity{0.0f, 0.0f, 0.0f};
    // Euler angles in degrees.
    platform::Vec3 Rotation{0.0f, 0.0f, 0.0f};
    // Degrees per frame.
    platform::Vec3 RotateVelocity{0.0f, 0.0f, 0.0f};
    platform::Vec3 Scale{1.0f, 1.0f, 1.0f};
    // Only red, green and blue are drawn; Alpha gives the opacity.
    platform::Color Color = platform::Color::White();
    // May start above 1, which draws fully opaque until it has faded below 1.
    float Alpha = 1.0f;

private:
    void Render();
};
