// The desktop games service's leaderboard screen: the local top ten over the game, closed by a
// tap. It takes all input while it is open, as the phone's own screen would.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/services/desktop/LocalLeaderboard.h"

namespace platform {

class GameObject;

class LeaderboardScreen final : public Component {
public:
    // Opens the screen (one at a time) with these entries, best first.
    static void Open(const std::vector<LeaderboardEntry>& entries);
    static bool IsOpen();

    void Update() override;
    void OnDestroy() override;

private:
    static inline LeaderboardScreen* _open = nullptr;
    bool _closing = false;
};

}  // namespace platform
