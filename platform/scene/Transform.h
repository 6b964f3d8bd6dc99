// Position, rotation and scale of a scene object, local to its parent.
#pragma once

#include "platform/core/Vec3.h"

namespace platform {

class GameObject;

// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2D final {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    Affine2D operator*(const Affine2D& o) const;
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z}; }
    Vec3 ApplyVector(Vec3 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y, v.z}; }
    Affine2D Inverse() const;
    // Translation, rotation about the view axis in degrees, then scale (applied first).
    static Affine2D Trs(float x, float y, float degrees, float sx, float sy);
};

class Transform final {
public:
    explicit Transform(GameObject& owner) : _owner(owner) {}

    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    // Degrees about x, y and z. Turns about x or y show as a squash along that axis.
    Vec3 LocalEulerAngles() const { return _localEuler; }
    void SetLocalEulerAngles(Vec3 e) { _localEuler = e; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }

    // World position (z is the sum of the local z values).
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    // World rotation about the view axis, in degrees.
    float Rotation() const;

    // The map from this object's local space to the world.
    Affine2D LocalToWorld() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    GameObject& Owner() const { return _owner; }

private:
    GameObject& _owner;
    Vec3 _localPosition{};
    Vec3 _localEuler{};
    Vec3 _localScale{1.0f, 1.0f, 1.0f};
};

}  // namespace platform
