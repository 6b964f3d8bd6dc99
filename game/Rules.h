// The game's pure rules over plain data: position keys, the placement rule, full lines, special
// moves and their rewards, the score, the lose rule, the score-driven face chances and deck size,
// and the roll of a deck from the dice's own stream. No engine calls, so tables of cases test them
// without a scene, and a record replays through them without one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/BoardState.h"
#include "game/Enums.h"
#include "platform/core/Random.h"

namespace Rules {

// The version of these rules that a record names. Anything that changes what a move does (the
// tuning table, the placement or clear rules, the order or kind of the dice's draws) must raise
// it, or stored records would replay into other games.
inline constexpr uint32_t RULES_VERSION = 1;

// x and y rounded to the nearest integer (halves to even) and joined by "-": "2-3".
std::string PositionKey(float x, float y);
// The first two pieces of a key, split at "-", read as numbers; {0, 0} when they are not numbers.
std::pair<int, int> ParsePositionKey(const std::string& key);

// The sixteen records in key order 1-1, 1-2, ... 4-4 (x outer, y inner), all empty.
std::vector<BoardState> EmptyRecord();
// The record under a key, or null when the key is off the board (or the record is empty).
const BoardState* Find(const std::vector<BoardState>& record, const std::string& key);

// May a die of this face go on space (x, y)? The space must exist and be empty; a special die may
// go on any empty space; a normal die needs every orthogonal normal neighbour to share its colour
// or its value.
bool CanPlace(const std::vector<BoardState>& record, int x, int y, Enums::DiceColor color,
              int value);

// The spaces of every full line: columns x = 1..4 first (walking y up), then rows y = 1..4
// (walking x right). A line is full when all four spaces hold dice and none is a countdown die.
// A space on a full column and a full row appears twice.
std::vector<std::pair<int, int>> FullLineSpaces(const std::vector<BoardState>& record);

struct Face {
    Enums::DiceColor color = Enums::DiceColor::NONE;
    int value = 0;

    bool operator==(const Face&) const = default;
};

// The special move of a clear (the cleared dice without duplicates). NONE when a clear-all die is
// on the board, or when the dice share neither value nor colour (wildcards left out).
Enums::SpecialMoves SpecialMoveOf(const std::vector<Face>& cleared, bool clearAllOnBoard);

// Lost: no rerolls left and no deck die fits on any space.
bool IsLost(int rerolls, const std::vector<Face>& deck, const std::vector<BoardState>& record);

// What a special move pays: the points' multiplier and the rerolls it gives.
int MultiplierOf(Enums::SpecialMoves move);
int RerollBonusOf(Enums::SpecialMoves move);
// The score after `points` at `multiplier`, held at Const::MAX_SCORE (and the floor of int) so
// that it never wraps.
int AddScore(int score, int points, int multiplier);

// The dice to clear on a board: every die when a clear-all die lies on it, else the dice of the
// full lines, each once (a die on a full column and a full row keeps its place among the column's).
std::vector<std::pair<int, int>> ClearedSpaces(const std::vector<BoardState>& record);

// Face chances and ranges, read from the score.
int MaxDiceValue(int score);
// The first n colours of the order in which they come into play.
std::vector<Enums::DiceColor> AvailableColors(int score);
float WildcardChance(int score);
// 0 when countdown dice cannot appear yet.
float CountdownChance(int score);
// The part of a new countdown die's value that comes from the score (a draw of 1..3 is added).
int CountdownBase(int score);
bool ClearAllAllowed(int score);

// Final rolls that would repeat a face already present are drawn again at most this many times; a
// stored game can leave no free face, and the roll must still end.
inline constexpr int MAX_FACE_DRAWS = 100;

struct Roll {
    Face face;
    // Normal faces drawn (0 for a special die).
    int draws = 0;
    // Every draw repeated a present face; the last one was kept.
    bool noFreeFace = false;
};
// One face for the score, drawn from `random`. No wildcard or clear-all die comes while one is
// present; with `unique`, a normal face already present is drawn again.
Roll RollFace(platform::RandomEngine& random, int score, const std::vector<Face>& present,
              bool unique);
// A fresh deck of DeckSize(score) dice from the dice's own stream, slot by slot: each face is kept
// clear of the board's faces and of the slots rolled before it. Only this draws from that stream.
std::vector<Roll> RollDeck(platform::RandomEngine& dice, int score,
                           const std::vector<Face>& onBoard);

// Deck slots for the score: 3, then one more every 25 points, at most 6.
int DeckSize(int score);
// Slot i of n across a span half a unit wider than the screen.
float SlotX(int i, int n, float screenWidth);

}  // namespace Rules
