// One stand of the deck: a small pedestal that slides into its slot with a slight overshoot.
#pragma once

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

class DiceStand final : public platform::Component {
public:
    bool IsMoving = false;

    void Update() override;
    // A new stand rises from 2 units below its place.
    void Init(platform::Vec3 position, float delay);
    void MoveToX(float x, float delay);
    // Sizes the pedestal: its plate this wide, its column reaching this far below its top.
    void Fit(float width, float height);

private:
    void MoveTo(platform::Vec3 position, float delay);

    platform::Vec3 _startPosition{};
    platform::Vec3 _targetPosition{};
    float _moveDelay = 0.0f;
    float _moveTime = 0.0f;
};
