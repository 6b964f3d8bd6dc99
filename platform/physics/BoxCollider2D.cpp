// Colliders register themselves; the point cast tests each in its object's local space.
#include "platform/physics/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"

namespace platform {
namespace {
std::vector<BoxCollider2D*>& All() {
    static std::vector<BoxCollider2D*> colliders;
    return colliders;
}
}  // namespace

BoxCollider2D::BoxCollider2D() {
    All().push_back(this);
}

BoxCollider2D::BoxCollider2D(Vec2 size, Vec2 offset) : _size(size), _offset(offset) {
    All().push_back(this);
}

BoxCollider2D::~BoxCollider2D() {
    std::erase(All(), this);
}

bool BoxCollider2D::Contains(Vec3 worldPoint) const {
    const Affine2D toWorld = GetTransform().LocalToWorld();
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0.0f) {
        return false;  // scaled to nothing (a button popping in): there is no area to touch
    }
    const Vec3 local = toWorld.Inverse().Apply(worldPoint);
    return std::fabs(local.x - _offset.x) <= _size.x * 0.5f &&
           std::fabs(local.y - _offset.y) <= _size.y * 0.5f;
}

std::vector<BoxCollider2D*> Physics2D::OverlapPointAll(Vec3 worldPoint, std::string_view layer) {
    std::vector<BoxCollider2D*> hits;
    for (BoxCollider2D* c : All()) {
        const GameObject& o = c->GetGameObject();
        if (c->Enabled() && o.ActiveInHierarchy() && o.Layer() == layer &&
            c->Contains(worldPoint)) {
            hits.push_back(c);
        }
    }
    return hits;
}

}  // namespace platform
