// The leaderboard's storage, behind one narrow interface so that the embedded SQLite file and a
// shared PostgreSQL server answer the same questions the same way. Every call is safe from many
// threads at once; nothing a second service process needs is kept in this one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// A player as first contact made them. `device` is the game's own anonymous id and is never
// shown; `publicId` stands for the player on the boards.
struct Player final {
    std::string device;
    std::string publicId;
    std::string name;
    std::string tokenHash;  // hex SHA-256 of the token; the token itself is never stored
};

// One verified game, ready to be stored.
struct Submission final {
    std::string recordId;  // hex digest of the record's bytes: the same game has the same id
    std::string device;
    int score = 0;
    int moves = 0;
    int rulesVersion = 0;
    std::vector<std::string> boards;  // every board the game counts on ("all", "daily-YYYY-MM-DD")
    std::string bytes;                // the record as the game wrote it
    int64_t at = 0;                   // seconds since the epoch
};

enum class SubmitOutcome {
    STORED,     // new; the boards now hold it
    DUPLICATE,  // this player sent this very record before: counted once
    TAKEN,      // another player sent this very record first
};

// A row of a board: boards rank each player's best game, best first; the earlier of two equal
// scores ranks first, and equal scores share a rank.
struct BoardEntry final {
    int64_t rank = 0;
    std::string player;  // public id
    std::string name;
    int score = 0;
    std::string recordId;
};

struct Around final {
    BoardEntry own;
    std::vector<BoardEntry> entries;  // the rows around the player's own, the player's included
};

struct StoredRecord final {
    std::string id;
    std::string player;
    std::string name;
    int score = 0;
    int moves = 0;
    int rulesVersion = 0;
    std::string bytes;
};

class Store {
public:
    virtual ~Store() = default;

    // False when the device already has a player (its token stays as it was).
    virtual bool CreatePlayer(const Player& player) = 0;
    virtual std::optional<Player> FindPlayer(const std::string& device) = 0;
    virtual bool RenamePlayer(const std::string& device, const std::string& name) = 0;

    virtual SubmitOutcome Submit(const Submission& submission) = 0;
    // The best `n` rows of a board.
    virtual std::vector<BoardEntry> Top(const std::string& board, int n) = 0;
    // The player's own row with up to `k` rows above and below it; none when the player has no
    // game on the board.
    virtual std::optional<Around> RankAround(const std::string& board, const std::string& publicId,
                                             int k) = 0;
    virtual std::optional<BoardEntry> Best(const std::string& board,
                                           const std::string& publicId) = 0;
    virtual std::optional<StoredRecord> Record(const std::string& id) = 0;

    // Counts one request against `key` in the fixed window that starts at `windowStart` and
    // returns the window's count so far, this one included. Old windows are dropped as they go.
    virtual int64_t CountRequest(const std::string& key, int64_t windowStart) = 0;
};

}  // namespace server
