// Watching a game from the leaderboard screen (a kept one, or any player's from a shared board):
// the game's record played by ReplayPlayer, as `--replay` plays one, in a data folder of its own
// with the games service and analytics left out, so that the watched game's end reaches none of
// the player's saves, scores or counts. When the replay has shown its end (or on Back/Escape) the
// player's folder and services come back and the title shows again. In the browser the folder is
// in memory, outside the folder the page keeps in IndexedDB.
#pragma once

#include <optional>
#include <string>

#include "app/ReplayFolder.h"
#include "app/ReplayPlayer.h"
#include "game/Record.h"
#include "platform/services/Services.h"
#include "platform/storage/Storage.h"

namespace app {

class Watcher final {
public:
    // The record is watched from the next Step (a tap asks from inside a frame). Answers the line
    // for the player when it cannot be (rules this build does not know, a move that is not
    // legal, no folder for it), empty when it will be. One game at a time.
    std::string Request(const Record& record);
    bool Active() const { return _pending.has_value() || _player.has_value(); }
    // Feeds this frame's input; call after Input::BeginFrame and before the frame runs.
    void Step();
    // Why the last replay stopped early; empty when it played to its end.
    const std::string& Failure() const { return _failure; }

    // Frames the replay's last board stays on screen before the title comes back.
    static constexpr int END_FRAMES = 150;

private:
    void Begin();
    void End();

    std::optional<Record> _pending;
    size_t _moves = 0;
    std::optional<ReplayPlayer> _player;
    std::optional<ReplayFolder> _folder;
    std::string _dataPath;
    platform::Storage::Access _access = platform::Storage::Access::READ_WRITE;
    platform::Services::Set _services;
    bool _gameSeen = false;
    int _shown = 0;
    std::string _failure;
};

}  // namespace app
