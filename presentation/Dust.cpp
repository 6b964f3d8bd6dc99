// Dust start and drift.
#include "presentation/Dust.h"

#include <algorithm>

#include "game/Const.h"
#include "platform/core/Random.h"

using platform::Random::Range;

void Dust::Init(platform::Vec3 position, float force) {
    // The draws keep this order so a seeded game replays the same puffs. Colour and rotation
    // are never touched: dust stays white and unturned however often it is reused.
    Position = position;
    const float vx = Range(-1.0f, 1.0f) * Const::DUST_VELOCITY * force;
    const float vy = Range(-1.0f, 1.0f) * Const::DUST_VELOCITY * force;
    Velocity = {vx, vy, 0.0f};
    _scale = Range(0.8f, 1.2f);
    Scale = {_scale, _scale, 0.0f};
    Alpha = Range(0.4f, 0.85f);
    _fadeTime = Range(Const::DUST_FADE_MIN, Const::DUST_FADE_MAX);
    BaseInit();
}

void Dust::Update() {
    Alpha -= _fadeTime;
    const float size = _scale * std::clamp(Alpha, 0.0f, 1.0f);
    Scale = {size, size, 0.0f};
    BaseUpdate();
}
