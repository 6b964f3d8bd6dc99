// The browser's games service when a shared leaderboard service is configured (?leaderboard=URL
// or the build's setting): the desktop's protocol over the browser's fetch. Answers come back on
// the page's one thread between frames; what the game sees arrives in a frame.
#pragma once

#include <memory>
#include <string>

#include "platform/services/Services.h"

namespace platform {

struct WebRemoteLeaderboardOptions final {
    std::string url;
    std::string dataFolder;
    std::string deviceId;
    std::string name;
};

std::shared_ptr<GamesService> MakeWebRemoteLeaderboard(const WebRemoteLeaderboardOptions& options);

}  // namespace platform
