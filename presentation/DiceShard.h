// A coloured fragment of a shattering die: it bursts away from the die's centre, tumbles, falls
// under gravity and fades.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "presentation/Particle.h"

class DiceShard final : public Particle {
public:
    // `offset` is the shard's place on the die relative to its centre; the shard flies out in
    // proportion to it. Only the colour's red, green and blue are used.
    void Init(platform::Vec3 position, platform::Vec3 offset, platform::Color color);
    void Update() override;
};
