// Where each game's dice stream gets its seed: a launch given a seed gives its first game that
// seed and each later game the next number, so `--seed N` plays the game a record of seed N
// holds; a launch without one seeds every game from the system's entropy.
#pragma once

#include <cstdint>
#include <optional>

namespace GameSeed {
void Set(std::optional<uint64_t> seed);
// The next game only plays this seed (the daily game); the games after it go on as before.
void PlayOnce(uint64_t seed);
// Forgets a PlayOnce seed no game has taken yet (a replay left before its game began).
void ClearOnce();
uint64_t Next();
}  // namespace GameSeed
