// Plays a record in the real game: it starts the game from the title and makes each of the
// record's moves through real touches, as a player would, a moment after the game is ready for
// it. The game's dice come from the record's seed (GameSeed), so they are the record's dice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Gesture.h"
#include "game/Record.h"

namespace app {

class ReplayPlayer final {
public:
    // `moves` of the record are played (all of them unless fewer are given, as when a later move
    // is not legal).
    ReplayPlayer(Record record, size_t moves);

    // Feeds this frame's input, as the autoplay bot does. Call after Input::BeginFrame and
    // before the frame runs.
    void Step();
    // Every move was made and the game came to rest after the last.
    bool Done() const;
    // Why the replay cannot go on (the game did not take a move); empty while it can.
    const std::string& Failure() const { return _failure; }
    size_t MovesMade() const { return _next; }

    // Frames the player waits in PLAY before each move, for the eye to follow.
    static constexpr int LOOK_FRAMES = 30;

private:
    void Plan();

    Record _record;
    size_t _moves;
    size_t _next = 0;
    std::optional<Gesture> _gesture;
    int _waited = 0;
    int _tries = 0;
    int _titleFrames = 0;
    std::string _failure;
};

}  // namespace app
