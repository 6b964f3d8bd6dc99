// What the leaderboard screen lists: boards of ranked rows, each board a tab of the screen. A
// board answers once, later, with its rows; a row may carry an action (a button at its end).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/Record.h"
#include "persistence/RecordStore.h"

struct LeaderboardRow final {
    int rank = 0;
    int score = 0;
    std::string date{};        // ISO 8601, UTC; shown as a day
    bool isPlayer = false;     // the player's own entry, picked out on the list
    std::string actionText{};  // the row's button, when it has an action
    std::function<void()> action{};
};

class LeaderboardBoard {
public:
    virtual ~LeaderboardBoard() = default;
    // The tab's name.
    virtual std::string Name() const = 0;
    // What the empty board says, telling the player how to get on it.
    virtual std::string EmptyText() const = 0;
    virtual void Load(std::function<void(std::vector<LeaderboardRow>)> done) = 0;
};

// Plays a game's record for the player to watch; answers the line that tells the player why it
// cannot be watched, empty when it will be.
using WatchRecord = std::function<std::string(const Record&)>;

// The games service's board: its entries, best first, ranked in that order. Given a way to
// watch, a row of the local board whose game is among the kept records gets "Watch", and so does
// a shared board's row with a record behind it (fetched from the service when tapped).
class GamesServiceBoard final : public LeaderboardBoard {
public:
    explicit GamesServiceBoard(std::string leaderboardId, WatchRecord watch = {})
        : _id(std::move(leaderboardId)), _watch(std::move(watch)) {}
    std::string Name() const override { return "Best Scores"; }
    std::string EmptyText() const override {
        return "No scores yet.\nFinish a game and your\nscore is the first here.";
    }
    void Load(std::function<void(std::vector<LeaderboardRow>)> done) override;

private:
    std::string _id;
    WatchRecord _watch;
};

// The kept games behind a local board's rows: each row takes the newest kept game of its score
// that no row above it took, and those rows get "Watch".
void OfferWatch(std::vector<LeaderboardRow>& rows, const std::vector<RecordStore::Kept>& kept,
                const WatchRecord& watch);
// A shared board's game: its record fetched by id and watched, or one line to the player on the
// board when it cannot be fetched or watched.
void WatchShared(const std::string& recordId, const WatchRecord& watch);

// Today's daily game: the same dice for every player, on a board of its own.
class DailyBoard final : public LeaderboardBoard {
public:
    explicit DailyBoard(WatchRecord watch = {}) : _watch(std::move(watch)) {}
    std::string Name() const override { return "Today"; }
    std::string EmptyText() const override {
        return "No one has played\ntoday's game yet.\nThe first place is yours.";
    }
    void Load(std::function<void(std::vector<LeaderboardRow>)> done) override;

private:
    WatchRecord _watch;
};

// "2026-12-24T18:03:00Z" as "24 Dec 2026"; anything that is not such a date as it is.
std::string LeaderboardDay(const std::string& iso);
