// Small helpers shared across the game: a random pick from a list and the special-die test.
// Other groups of Util helpers live in headers of their own.
#pragma once

#include <cstddef>
#include <vector>

#include "game/Enums.h"
#include "platform/core/Random.h"

namespace Util {

// One element at an index drawn uniformly through the global generator. The list must not be
// empty; every caller hands over a fixed, non-empty table.
template <typename T>
const T& RandomEntry(const std::vector<T>& list) {
    const int index = platform::Random::Range(0, static_cast<int>(list.size()));
    return list[static_cast<std::size_t>(index)];
}

// Wildcards, countdown dice and clear-all dice; an empty space's NONE is not special.
constexpr bool IsSpecialDice(Enums::DiceColor color) {
    return color == Enums::DiceColor::WILDCARD || color == Enums::DiceColor::COUNTDOWN ||
           color == Enums::DiceColor::CLEAR_ALL;
}

}  // namespace Util
