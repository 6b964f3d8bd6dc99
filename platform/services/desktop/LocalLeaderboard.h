// The desktop games service's leaderboard: the ten best submitted scores with their dates, kept
// in a small text file in the data folder.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct LeaderboardEntry final {
    int score = 0;
    std::string date;  // ISO 8601, UTC
};

class LocalLeaderboard final {
public:
    static constexpr size_t MAX_ENTRIES = 10;

    explicit LocalLeaderboard(std::string path) : _path(std::move(path)) {}
    // Best first. A missing or damaged file reads as the entries it still holds (or none).
    std::vector<LeaderboardEntry> Load() const;
    // Adds a score and keeps the ten best; returns false when the file cannot be written.
    bool Submit(int score, const std::string& date);

private:
    std::string _path;
};

}  // namespace platform
