// World transforms composed through the parent chain.
#include "platform/scene/Transform.h"

#include <cmath>
#include <numbers>

#include "platform/scene/GameObject.h"

namespace platform {

// The right-hand map is applied first: (m * o).Apply(p) equals m.Apply(o.Apply(p)). With m moving
// x by 10 and o doubling, x = 1 becomes 12, so swapping the operands changes the result.
Affine2D Affine2D::operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

// A zero scale on either axis makes the determinant 0. Instead of dividing by it, the result then
// sends every point to (-tx, -ty).
Affine2D Affine2D::Inverse() const {
    const float det = a * d - b * c;
    if (det == 0.0f) {
        return {0, 0, 0, 0, -tx, -ty};
    }
    const float inv = 1.0f / det;
    const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
    // The translation is undone through the inverted linear part: for scale 2 and tx 10, ia is 0.5
    // and the new tx is -5, so 12 maps back to 1.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2D Affine2D::Trs(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

Affine2D Transform::LocalToWorld() const {
    const float kDeg = std::numbers::pi_v<float> / 180.0f;
    // A turn about y narrows the picture horizontally, about x vertically.
    const float squashX = std::cos(_localEuler.y * kDeg);
    // A 60 degree turn halves the height; past 90 degrees the cosine is negative and the picture
    // is mirrored.
    const float squashY = std::cos(_localEuler.x * kDeg);
    Affine2D local = Affine2D::Trs(_localPosition.x, _localPosition.y, _localEuler.z,
                                   _localScale.x * squashX, _localScale.y * squashY);
    if (const GameObject* parent = _owner.Parent()) {
        // Recurses up to the root on each call with nothing cached, so a moved parent shows at
        // once and the cost grows with depth.
        return parent->GetTransform().LocalToWorld() * local;
    }
    return local;
}

Vec3 Transform::Position() const {
    const Affine2D m = LocalToWorld();
    float z = _localPosition.z;
    for (const GameObject* p = _owner.Parent(); p != nullptr; p = p->Parent()) {
        z += p->GetTransform().LocalPosition().z;
    }
    return {m.tx, m.ty, z};
}

void Transform::SetPosition(Vec3 world) {
    if (const GameObject* parent = _owner.Parent()) {
        const Vec3 local = parent->GetTransform().InverseTransformPoint(world);
        const Vec3 parentWorld = parent->GetTransform().Position();
        // The inverse map passes z through unchanged, so local z is worked out apart, matching the
        // sum in Position: world 5 under a parent at 3 stores 2.
        _localPosition = {local.x, local.y, world.z - parentWorld.z};
    } else {
        _localPosition = world;
    }
}

// Adds the z angles only, without wrapping: 270 under 180 gives 450.
float Transform::Rotation() const {
    float degrees = _localEuler.z;
    for (const GameObject* p = _owner.Parent(); p != nullptr; p = p->Parent()) {
        degrees += p->GetTransform().LocalEulerAngles().z;
    }
    return degrees;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return LocalToWorld().Apply(local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return LocalToWorld().Inverse().Apply(world);
}

}  // namespace platform
