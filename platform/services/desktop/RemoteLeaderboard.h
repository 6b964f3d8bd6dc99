// The games service when a shared leaderboard service is configured (--leaderboard URL): sign-in
// is the first contact that gets this device its token, a finished game's record goes to the
// service (waiting in the data folder while it cannot be reached), and the leaderboard screen
// lists the shared board with the player's own rank. The network is used on a thread of its own;
// every answer reaches the game on the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/services/Services.h"

namespace platform {

struct RemoteLeaderboardOptions final {
    std::string url;  // the service's root, "http://host:port" or "https://host"
    std::string dataFolder;
    std::string deviceId;
    std::string name;  // the display name first contact asks for
};

std::shared_ptr<GamesService> MakeRemoteLeaderboard(const RemoteLeaderboardOptions& options);

}  // namespace platform
