// The lift's easing, the shadow's place and the landing glow.
#include "presentation/DiceLift.h"

#include <algorithm>

#include "game/Board.h"
#include "game/Dice.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"

using platform::Vec3;

namespace {

// A lift of 0 to 1 takes this long; settling back, the same.
constexpr float LIFT_TIME = 0.12f;
// Below and a little to the right of the die, in world units, as if lit from the upper left.
constexpr Vec3 SHADOW_OFFSET{0.1f, -0.22f, 0.0f};

}  // namespace

void DiceLift::Awake() {
    _dice = GetGameObject().GetComponent<Dice>();
    _shadow = GetGameObject().FindChild("Shadow");
    _shadowRenderer =
        _shadow != nullptr ? _shadow->GetComponent<platform::SpriteRenderer>() : nullptr;
    if (_shadowRenderer != nullptr) {
        _shadowRenderer->SetColor({1.0f, 1.0f, 1.0f, 0.0f});
    }
    for (const char* part : {"Body", "Rim", "Pattern", "Dots", "Shadow"}) {
        if (platform::GameObject* o = GetGameObject().FindChild(part)) {
            if (auto* sprite = o->GetComponent<platform::SpriteRenderer>()) {
                _parts.push_back(sprite);
            }
        }
    }
    SetRasterScale(1.0f);
}

void DiceLift::SetRasterScale(float scale) {
    // Every picture of the die is rasterized for its held size from the start, so lifting it
    // makes no second texture: resting, it is drawn a little smaller than its pictures.
    for (platform::SpriteRenderer* sprite : _parts) {
        sprite->SetRasterScale(HELD_SCALE / scale);
    }
}

void DiceLift::Update() {
    const bool held = _dice != nullptr && _dice->IsDragging();
    const float before = _lift;
    const float step = platform::Time::DeltaTime() / LIFT_TIME;
    _lift = std::clamp(_lift + (held ? step : -step), 0.0f, 1.0f);
    if (_lift == before && !held) {
        return;
    }
    // Smooth at both ends.
    const float k = _lift * _lift * (3.0f - 2.0f * _lift);
    const float s = 1.0f + (HELD_SCALE - 1.0f) * k;
    GetTransform().SetLocalScale({s, s, 1.0f});
    SetRasterScale(s);
    if (_shadow != nullptr) {
        _shadow->GetTransform().SetLocalPosition(SHADOW_OFFSET * (k / s));
    }
    if (_shadowRenderer != nullptr) {
        _shadowRenderer->SetColor({1.0f, 1.0f, 1.0f, SHADOW_ALPHA * k});
    }
    if (held && Board::Instance != nullptr) {
        Board::Instance->ShowLanding(_dice->TargetPosition, _dice);
    }
}
