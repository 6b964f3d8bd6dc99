// The autoplay bot: plays by itself through real touches on the real dispatcher. Each frame it
// may feed one touch step into the input state; the frame then runs as for a player.
#pragma once

#include <optional>

#include "app/Gesture.h"

namespace app {

class Autoplay final {
public:
    // Plays up to `placements` placements (all, until game over, when not given).
    explicit Autoplay(std::optional<int> placements = std::nullopt) : _limit(placements) {}

    // Feeds this frame's input, if the bot has something to do. Call after Input::BeginFrame
    // and before the frame runs.
    void Step();
    // In the window's demo the bot starts a new game a few seconds after each game over.
    void SetRestartWhenOver(bool restart) { _restart = restart; }
    // The bot reached its placement count or the game is over.
    bool Done() const;
    int Placements() const { return _placements; }
    int Rerolls() const { return _rerolls; }

private:
    void Plan();

    std::optional<int> _limit;
    std::optional<Gesture> _gesture;
    bool _placing = false;  // the gesture places a die
    int _placements = 0;
    int _rerolls = 0;
    bool _restart = false;
    int _overFrames = 0;
    int _titleFrames = 0;
};

}  // namespace app
