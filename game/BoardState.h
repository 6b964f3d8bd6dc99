// The record of one board space: what the board's rule reads and what the running-game file
// stores for each of the sixteen spaces.
#pragma once

#include <cstdint>
#include <string>

#include "game/Enums.h"

struct BoardState {
    // The space's position key, "x-y" with x and y from 1 to 4.
    std::string Key;
    bool HasDice = false;
    // NONE for an empty space.
    Enums::DiceColor DiceColor = Enums::DiceColor::NONE;
    // 0 for an empty space.
    int32_t DiceValue = 0;

    bool operator==(const BoardState&) const = default;
};
