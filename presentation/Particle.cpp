// The particle integrator and its return to the pool.
#include "presentation/Particle.h"

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"

void Particle::OnBecameInvisible() {
    SetActive(false);
}

void Particle::BaseInit() {
    Renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
    SetActive(true);
    Render();
}

void Particle::BaseUpdate() {
    if (Alpha <= 0.0f) {
        SetActive(false);
    }
    if (IsActive()) {
        Render();
    }
}

bool Particle::IsActive() const {
    return GetGameObject().ActiveSelf();
}

void Particle::SetActive(bool active) {
    GetGameObject().SetActive(active);
}

void Particle::Render() {
    platform::Transform& transform = GetTransform();
    Position += Velocity;
    transform.SetPosition(Position);
    // The engine's turns are in degrees already, so the angles go over as they are.
    Rotation += RotateVelocity;
    transform.SetLocalEulerAngles(Rotation);
    transform.SetLocalScale(Scale);
    if (Renderer != nullptr) {
        // The renderer draws an alpha above 1 as fully opaque.
        Renderer->SetColor({Color.r, Color.g, Color.b, Alpha});
    }
}
