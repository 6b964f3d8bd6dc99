// The launch's game seeds.
#include "game/GameSeed.h"

#include "platform/core/Random.h"

namespace GameSeed {
namespace {
std::optional<uint64_t> next;
}  // namespace

void Set(std::optional<uint64_t> seed) {
    next = seed;
}

uint64_t Next() {
    if (!next) {
        return platform::Random::EntropySeed();
    }
    return (*next)++;
}

}  // namespace GameSeed
