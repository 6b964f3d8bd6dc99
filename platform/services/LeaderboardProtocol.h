// What the game's two leaderboard clients (the desktop's over HTTP, the browser's over fetch)
// say to the shared leaderboard service and how they read its answers: the paths, the bodies,
// the identity kept in the data folder, and the board rows. Plain text in and out, so each
// client keeps only its own way of sending.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace platform::LeaderboardProtocol {

// The identity first contact gave this device on one service.
struct Identity final {
    std::string player;  // the public id the boards show
    std::string token;
};

// The data folder's identity file ("URL\nPLAYER\nTOKEN\n"); none when it is another service's.
std::optional<Identity> ReadIdentity(const std::string& text, const std::string& url);
std::string WriteIdentity(const std::string& url, const Identity& identity);

inline constexpr const char* PLAYERS_PATH = "/v1/players";
inline constexpr const char* SCORES_PATH = "/v1/scores";
std::string FirstContactBody(const std::string& device, const std::string& name);
// The identity in first contact's answer; none when it was refused (and then one line is
// logged, unless the service was never reached: status 0).
std::optional<Identity> FirstContactAnswer(int status, const std::string& body);

std::string SubmitBody(const std::string& device, const std::string& recordText);
enum class Submitted {
    LATER,    // not reached, busy, or not signed in yet: the record waits
    ANSWERED  // counted, counted before, or refused for good (logged): it leaves the outbox
};
Submitted SubmitAnswer(int status, const std::string& body);

// The service's name of a games-service leaderboard id: the day's board or the board of all.
std::string BoardName(const std::string& leaderboardId);
std::string TopPath(const std::string& board);
std::string BestPath(const std::string& board, const std::string& player);
// The best rows, the player's own marked; `own` tells whether it was among them.
std::vector<LeaderboardEntry> TopEntries(int status, const std::string& body,
                                         const std::string& player, bool& own);
// The player's own best row, to follow the top rows when it is further down.
std::optional<LeaderboardEntry> BestEntry(int status, const std::string& body);

// A stored record's path; empty for anything that is not a record id, so that a row's id never
// reaches the address as anything else.
std::string RecordPath(const std::string& recordId);
// The record's text in the service's answer; none when the answer holds none.
std::optional<std::string> RecordText(int status, const std::string& body);

}  // namespace platform::LeaderboardProtocol
