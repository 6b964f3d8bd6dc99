// Camera mapping and the main-camera lookup.
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace platform {
namespace {
// Kept in order of creation, which Main relies on.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
}

Camera::~Camera() {
    std::erase(Cameras(), this);
}

// Walks from the newest camera back and returns null when none is usable, so callers must check.
Camera* Camera::Main() {
    auto& all = Cameras();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Camera* c = *it;
        if (c->Enabled() && c->GetGameObject().ActiveInHierarchy() &&
            !c->GetGameObject().IsDestroyed()) {
            return c;
        }
    }
    return nullptr;
}

// A half height of 7 on a 1400 pixel screen gives 100 pixels a unit. The lower bound keeps a zero
// or negative size from dividing by zero or flipping the picture.
float Camera::PixelsPerUnit() const {
    return static_cast<float>(Screen::Height()) / (2.0f * std::max(_orthographicSize, 1e-4f));
}

// The camera's own scale is left out. The negative ppu turns y downwards: at 100 pixels a unit and
// 1400 high, a point one unit above an unturned camera lands at y 600.
Affine2D Camera::WorldToScreen() const {
    const float ppu = PixelsPerUnit();
    const Transform& t = GetTransform();
    const Vec3 pos = t.Position();
    const Affine2D view = Affine2D::Trs(pos.x, pos.y, t.Rotation(), 1.0f, 1.0f).Inverse();
    const Affine2D toPixels{ppu, 0.0f, 0.0f, -ppu, Screen::Width() * 0.5f, Screen::Height() * 0.5f};
    return toPixels * view;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec3 p = WorldToScreen().Inverse().Apply({screen.x, screen.y, 0.0f});
    p.z = 0.0f;
    return p;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 p = WorldToScreen().Apply(world);
    p.z = 0.0f;
    return p;
}

}  // namespace platform
