// The pure replayer: a record played through the rules of its version, with no scene, no frames
// and no engine. It gives the score, the rerolls, the board after each move and how the game
// ended, or the first move that is not legal and why.
//
//   const Replay::Result r = Replay::Run(record);
//   if (r.ending == Replay::Ending::ILLEGAL_MOVE) { ... r.illegalMove, r.why ... }
//   r.score, r.rerolls, r.steps[i].board ...
//
// Run with keepSteps = false when only the end counts (a server checking scores): it keeps no
// copy of the board per move. Moves past the end of a lost game are illegal ("the game is over").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/BoardState.h"
#include "game/Enums.h"
#include "game/Record.h"
#include "game/Rules.h"
#include "game/RulesGame.h"

namespace Replay {

enum class Ending {
    // Every move was legal and the game can go on (a game left, or still being played).
    IN_PLAY,
    // Every move was legal and the last one lost the game.
    LOST,
    // A move could not be made; the result holds the game up to the move before it.
    ILLEGAL_MOVE,
    // The record names rules this build does not have; nothing was played.
    UNKNOWN_RULES,
};
std::string_view Name(Ending ending);

// The game after one move.
struct Step {
    Move move;
    Rules::Outcome outcome;
    std::vector<BoardState> board;
    // One face a deck slot, NONE for a used slot.
    std::vector<Rules::Face> deck;
    int score = 0;
    int rerolls = 0;
};

struct Result {
    Ending ending = Ending::IN_PLAY;
    int score = 0;
    // Rerolls left, and rerolls made.
    int rerolls = 0;
    int rerollsUsed = 0;
    // Moves made (all of them unless one was illegal).
    size_t moves = 0;
    // The game before the first move and after every legal move (when asked for).
    std::vector<BoardState> startBoard;
    std::vector<Rules::Face> startDeck;
    std::vector<Step> steps;
    // For ILLEGAL_MOVE: the move's index from 0, and why; for UNKNOWN_RULES, why.
    std::optional<size_t> illegalMove;
    std::string why;
    // The game where the replay stopped, its dice stream included: a resumed game goes on from it.
    Rules::Game game;
};

Result Run(const Record& record, bool keepSteps = true);

// Every game a stored game can hold for this record: the game after its last move, and for a
// last move that is a placement, the game with the die just put down and the game with its clear
// made but no new deck rolled yet (the scene stores the game at both moments too). A record that
// does not replay to its end gives none.
std::vector<Rules::Game> StoredGames(const Record& record);

}  // namespace Replay
