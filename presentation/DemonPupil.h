// One of Ozrith's eyes: its child "Pupil" glances towards the die being dragged and drifts back
// to the centre once the drag is over.
#pragma once

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class GameObject;
}

class DemonPupil final : public platform::Component {
public:
    void Awake() override;
    void Update() override;

    // How far a pupil looks from the eye's centre, in units.
    static constexpr float LOOK_DISTANCE = 0.1f;
    // The share of the remaining way a pupil covers each frame.
    static constexpr float LOOK_SPEED = 0.3f;

    // The offset a pupil heads for when the eye at `eye` watches a die at `target`; a die on
    // the eye's centre gives the centre.
    static platform::Vec3 LookOffset(platform::Vec3 eye, platform::Vec3 target);
    // The pupil's local position a frame later, heading for (lookX, lookY).
    static platform::Vec3 StepPupil(platform::Vec3 pupil, float lookX, float lookY);

private:
    platform::GameObject* _pupil = nullptr;
    float _lookX = 0.0f;
    float _lookY = 0.0f;
};
