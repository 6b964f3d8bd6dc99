// xoshiro128** seeded through splitmix64; every draw is defined here bit for bit.
#include "platform/core/Random.h"

#include <random>

namespace platform {
namespace {

// Turns a 64-bit seed into a stream of 32-bit words and shapes those words into floats, integers
// and points. Seed expands the seed through SplitMix64 into four state words, NextU32 steps them,
// and the other draws are built on NextU32, so the number and order of draws decide what comes
// next. The functions in Random forward to one shared engine, created from an entropy seed on
// first use.
uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

}  // namespace

void RandomEngine::Seed(uint64_t seed) {
    uint64_t state = seed;
    const uint64_t a = SplitMix64(state);
    const uint64_t b = SplitMix64(state);
    _s = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
          static_cast<uint32_t>(b >> 32)};
    if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) {
        _s[0] = 1;  // the all-zero state would repeat zero for ever
    }
}

uint32_t RandomEngine::NextU32() {
    const uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    // Taken before the state changes, because the XOR into _s[2] further down needs the old _s[1].
    const uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

float RandomEngine::Value() {
    // 24 random bits over 2^24 - 1 reaches 1.0 exactly, as an inclusive range must.
    return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1u);
}

int RandomEngine::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    // Widened to 64 bits first, since the difference can exceed an int: the full int range gives a
    // span of 4294967295.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Lemire's multiply-shift with rejection: unbiased for every span.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    auto low = static_cast<uint32_t>(m);
    // Only a low half below span can fall in the biased part, so small spans rarely pay for the
    // modulo. For span 6 the threshold is 2^32 mod 6 = 4, and low halves 0 to 3 are drawn again.
    if (low < span) {
        const auto threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float RandomEngine::Range(float min, float max) {
    const float t = Value();
    const float v = min + (max - min) * t;
    // Rounding must never step outside the range the caller gave.
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    return v < lo ? lo : (v > hi ? hi : v);
}

Vec3 RandomEngine::InsideUnitSphere() {
    for (;;) {
        // Draws from the enclosing cube until a point falls inside. The braces fix the order x, y,
        // z, and each try uses three draws.
        const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

namespace Random {
namespace {
RandomEngine& Engine() {
    static RandomEngine engine{EntropySeed()};
    return engine;
}
}  // namespace

RandomEngine& Global() {
    return Engine();
}
void Seed(uint64_t seed) {
    Engine().Seed(seed);
}
uint64_t EntropySeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}
float Value() {
    return Engine().Value();
}
int Range(int min, int maxExclusive) {
    return Engine().Range(min, maxExclusive);
}
float Range(float min, float max) {
    return Engine().Range(min, max);
}
Vec3 InsideUnitSphere() {
    return Engine().InsideUnitSphere();
}
}  // namespace Random

}  // namespace platform
