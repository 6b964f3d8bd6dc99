// A white puff of dust that drifts outward in a straight line, shrinking as it fades; dice give
// them off when they appear, land and shatter, and the bonus popup when it shows.
#pragma once

#include "platform/core/Vec3.h"
#include "presentation/Particle.h"

class Dust final : public Particle {
public:
    // `force` scales the drift: at most 0.01 x force units per frame on each axis.
    void Init(platform::Vec3 position, float force);
    void Update() override;

private:
    // The puff's full size, before it shrinks with its alpha.
    float _scale = 1.0f;
    // Alpha lost per frame.
    float _fadeTime = 0.0f;
};
