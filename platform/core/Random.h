// The one global random generator. It runs on our own xoshiro128** engine, so a seed
// replays the same game with any compiler and standard library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Vec3.h"

namespace platform {

// A small deterministic engine; also usable on its own where a private stream is wanted.
class RandomEngine final {
public:
    explicit RandomEngine(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform float in [0, 1], both ends included.
    float Value();
    // Uniform integer in [min, max); returns min when max <= min.
    int Range(int min, int maxExclusive);
    // Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    // A point uniformly distributed inside the unit sphere.
    Vec3 InsideUnitSphere();

private:
    std::array<uint32_t, 4> _s{};
};

// The game's global generator, as the engine offers it.
namespace Random {
void Seed(uint64_t seed);
// A seed drawn from the operating system's entropy.
uint64_t EntropySeed();
float Value();
int Range(int min, int maxExclusive);
float Range(float min, float max);
Vec3 InsideUnitSphere();
RandomEngine& Global();
}  // namespace Random

}  // namespace platform
