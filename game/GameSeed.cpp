// The launch's game seeds.
#include "game/GameSeed.h"

#include "platform/core/Random.h"

namespace GameSeed {
namespace {
// Two optional slots hold the pending seeds: Next uses up the one-time seed first, leaving the
// counting one where it was, and turns to entropy when both are empty.
std::optional<uint64_t> next;
std::optional<uint64_t> once;
}  // namespace

void PlayOnce(uint64_t seed) {
    once = seed;
}

void ClearOnce() {
    once.reset();
}

void Set(std::optional<uint64_t> seed) {
    next = seed;
}

uint64_t Next() {
    if (once) {
        const uint64_t seed = *once;
        once.reset();
        return seed;
    }
    if (!next) {
        return platform::Random::EntropySeed();
    }
    return (*next)++;
}

}  // namespace GameSeed
