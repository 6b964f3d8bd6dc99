// The running game, as kept in session.dat so that it survives the app being closed.
#pragma once

#include <cstdint>
#include <vector>

#include "game/BoardState.h"
#include "game/Enums.h"

// One die waiting in the deck.
struct UnplacedState {
    // The die's slot in the deck, 0 for the leftmost.
    int32_t DeckIndex = 0;
    Enums::DiceColor DiceColor = Enums::DiceColor::NONE;
    int32_t DiceValue = 0;

    bool operator==(const UnplacedState&) const = default;
};

struct SessionData {
    int32_t Score = 0;
    int32_t Rerolls = 0;
    // The sixteen spaces in key order 1-1, 1-2, ... 4-4.
    std::vector<BoardState> State;
    // The deck's dice in pool order.
    std::vector<UnplacedState> Unplaced;

    bool operator==(const SessionData&) const = default;
};
