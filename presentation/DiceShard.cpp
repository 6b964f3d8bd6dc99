// Shard start and flight.
#include "presentation/DiceShard.h"

#include "game/Const.h"
#include "platform/core/Random.h"

using platform::Random::Range;

void DiceShard::Init(platform::Vec3 position, platform::Vec3 offset, platform::Color color) {
    // The draws keep this order so a seeded game replays the same bursts.
    Position = position + offset;
    Velocity.x = offset.x * Range(0.1f, 0.4f);
    Velocity.y = offset.y * Range(0.1f, 0.3f) + 0.1f;
    Velocity.z = 0.0f;
    const float s = Range(1.1f, 1.3f);
    Scale = {s, s, 0.0f};
    Rotation = {0.0f, 0.0f, static_cast<float>(Range(0, 360))};
    const float tumble = Range(-3.0f, 3.0f);
    const float spin = Range(-8.0f, 8.0f);
    RotateVelocity = {0.0f, tumble, spin};
    // Twice full opacity: solid for its first 20 frames, fading through the next 20.
    Alpha = 2.0f;
    Color = color;
    BaseInit();
}

void DiceShard::Update() {
    Velocity.y -= Const::DICE_SHARD_GRAVITY;
    Alpha -= Const::DICE_SHARD_FADE;
    BaseUpdate();
}
