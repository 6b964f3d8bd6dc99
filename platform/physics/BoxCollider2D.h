// A box collider for touch hit tests, and the point cast that reports every collider at a point.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {

class BoxCollider2D final : public Component {
public:
    BoxCollider2D();
    explicit BoxCollider2D(Vec2 size, Vec2 offset = {0.0f, 0.0f});
    ~BoxCollider2D() override;

    Vec2 Size() const { return _size; }
    void SetSize(Vec2 size) { _size = size; }
    Vec2 Offset() const { return _offset; }
    void SetOffset(Vec2 offset) { _offset = offset; }

    // Whether the world point lies inside the box (the object's rotation and scale included).
    bool Contains(Vec3 worldPoint) const;

private:
    Vec2 _size{1.0f, 1.0f};
    Vec2 _offset{0.0f, 0.0f};
};

namespace Physics2D {
// Every enabled collider of an active object on `layer` that contains the point, in the order
// the colliders were created. An object with two colliders there is listed twice.
std::vector<BoxCollider2D*> OverlapPointAll(Vec3 worldPoint, std::string_view layer = "Default");
}  // namespace Physics2D

}  // namespace platform
