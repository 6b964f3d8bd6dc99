// A whole game as plain data, moved on by the rules alone: what a record replays through, with no
// scene and no frames. The game scene makes the same decisions through the same functions of
// Rules.h while it animates them; the agreement test holds the two to the same game move by move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/BoardState.h"
#include "game/Enums.h"
#include "game/Rules.h"
#include "platform/core/Random.h"

namespace Rules {

struct Game {
    // The sixteen spaces in key order.
    std::vector<BoardState> Board = EmptyRecord();
    // One face a deck slot, left to right; NONE once that slot's die is placed.
    std::vector<Face> Deck;
    int Score = 0;
    int Rerolls = 0;
    // No reroll left and no deck die fits: the game is over.
    bool Lost = false;
    // The dice's own stream: every face the game keeps is drawn from it and nothing else is.
    platform::RandomEngine Dice;

    // The faces still in the deck, left to right.
    std::vector<Face> DeckFaces() const;
    // The faces on the board, in key order.
    std::vector<Face> BoardFaces() const;
};

// What one move did, for a replay's steps and the scene's checks.
struct Outcome {
    // Countdown dice that ran out as the die was placed (they burst without points).
    int CountdownsBurst = 0;
    // Dice cleared, and the special move of the clear.
    int Cleared = 0;
    Enums::SpecialMoves Special = Enums::SpecialMoves::NONE;
    // Score gained.
    int Points = 0;
    // A new deck was rolled.
    bool Rolled = false;
};

// A new game from a seed: the stream seeded, the rerolls handed out, the first deck rolled.
Game NewGame(uint64_t seed);

// Why the move cannot be made now, or empty text when it can.
std::string WhyNotPlace(const Game& game, int slot, int x, int y);
std::string WhyNotReroll(const Game& game);

// A legal placement in two halves, as the game stores it between them: the die goes from its slot
// onto the board (every countdown die already there counts down first; one that runs out bursts),
// then the placement settles.
void PutDie(Game& game, int slot, int x, int y, Outcome& outcome);
void Settle(Game& game, Outcome& outcome);
// Settle's two halves, as the game stores it between them too: the clear with its reward, then a
// new deck once the last slot is used and the lose check.
void Clear(Game& game, Outcome& outcome);
void RollIfEmpty(Game& game, Outcome& outcome);
Outcome Place(Game& game, int slot, int x, int y);
// A legal reroll: the deck bursts without points, a new one is rolled, the lose check follows.
Outcome Reroll(Game& game);

}  // namespace Rules
