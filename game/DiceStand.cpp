// Stand motion.
#include "game/DiceStand.h"

#include "game/Const.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "ui/Easing.h"

// Slides a stand by storing a start, a target and a delay that Update then plays out frame by
// frame. Init must set the lowered position before MoveTo, which reads the current position as its
// start. A new move replaces a running one from wherever the stand is.
void DiceStand::Init(platform::Vec3 position, float delay) {
    GetTransform().SetLocalPosition(position - platform::Vec3{0.0f, 2.0f, 0.0f});
    MoveTo(position, delay);
}

void DiceStand::Fit(float width, float height) {
    platform::GameObject* body = GetGameObject().FindChild("Body");
    auto* sprite = body != nullptr ? body->GetComponent<platform::SpriteRenderer>() : nullptr;
    if (sprite == nullptr) {
        return;
    }
    // The picture's plate sits at its top: the top stays where the full-size stand has it and
    // the column grows down.
    const platform::Vec2 natural = sprite->NaturalSize();
    sprite->SetSize({width, height});
    // With a natural height of 3 and a height of 5 the centre moves to -1, so the top stays at -1
    // + 2.5 = 1.5.
    body->GetTransform().SetLocalPosition({0.0f, natural.y / 2.0f - height / 2.0f, 0.0f});
}

void DiceStand::MoveToX(float x, float delay) {
    MoveTo({x, GetTransform().LocalPosition().y, 0.0f}, delay);
}

void DiceStand::MoveTo(platform::Vec3 position, float delay) {
    _startPosition = GetTransform().LocalPosition();
    _targetPosition = position;
    _moveDelay = delay;
    _moveTime = 0.0f;
    IsMoving = true;
}

void DiceStand::Update() {
    if (!IsMoving) {
        return;
    }
    const float dt = platform::Time::DeltaTime();
    // The frame that uses up the delay does not move the stand, and its leftover time is dropped.
    if (_moveDelay > 0.0f) {
        _moveDelay -= dt;
        return;
    }
    _moveTime += dt;
    const float k =
        Easing::Lerp(_moveTime / Const::STAND_MOVE_TIME, Enums::EasingMethod::BACK_OUT, 0.0f);
    GetTransform().SetLocalPosition(_startPosition + (_targetPosition - _startPosition) * k);
    if (_moveTime >= Const::STAND_MOVE_TIME) {
        // Ends exactly on the target, since the last frame usually runs past the move time.
        GetTransform().SetLocalPosition(_targetPosition);
        IsMoving = false;
    }
}
