// The eye watches the dragged die.
#include "presentation/DemonPupil.h"

#include "game/Dice.h"
#include "game/GameManager.h"
#include "platform/scene/GameObject.h"

// Each frame Update picks an offset, towards the dragged die or zero, and StepPupil moves the
// child found here part of the way to it. Without a "Pupil" child the eye does nothing.
void DemonPupil::Awake() {
    _pupil = GetGameObject().FindChild("Pupil");
}

platform::Vec3 DemonPupil::LookOffset(platform::Vec3 eye, platform::Vec3 target) {
    platform::Vec3 v = target - eye;
    const float length = v.Magnitude();
    // A die almost on the eye's centre gives no usable direction, and dividing by a zero length
    // would put NaN into the pupil's position.
    v = length > 0.00001f ? v / length : platform::Vec3::Zero();
    return {v.x * LOOK_DISTANCE, v.y * LOOK_DISTANCE, 0.0f};
}

platform::Vec3 DemonPupil::StepPupil(platform::Vec3 pupil, float lookX, float lookY) {
    // With a speed of 0.3, a pupil at 0 heading for 0.1 reaches 0.03, then 0.051: it slows as it
    // nears and doesn't overshoot.
    return {pupil.x + (lookX - pupil.x) * LOOK_SPEED, pupil.y + (lookY - pupil.y) * LOOK_SPEED,
            0.0f};
}

void DemonPupil::Update() {
    if (_pupil == nullptr) {
        return;
    }
    const GameManager* game = GameManager::Instance;
    // Any other state, a die flying home included, sends the eyes back to the centre.
    if (game != nullptr && game->GetCurrentState() == Enums::State::DRAG_DICE &&
        game->TargetDice != nullptr) {
        const platform::Vec3 look =
            LookOffset(GetTransform().Position(), game->TargetDice->GetTransform().Position());
        _lookX = look.x;
        _lookY = look.y;
    } else {
        _lookX = 0.0f;
        _lookY = 0.0f;
    }
    platform::Transform& pupil = _pupil->GetTransform();
    pupil.SetLocalPosition(StepPupil(pupil.LocalPosition(), _lookX, _lookY));
}
