// The desktop games service's leaderboard: the ten best submitted scores with their dates, kept
// in a small text file in the data folder.
#pragma once

#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace platform {

class LocalLeaderboard final {
public:
    static constexpr size_t MAX_ENTRIES = 10;
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;

    explicit LocalLeaderboard(std::string path) : _path(std::move(path)) {}
    // Best first. A missing, unreadable or damaged file reads as the entries it still holds (or
    // none).
    std::vector<LeaderboardEntry> Load() const;
    // Adds a score and keeps the ten best; returns false when the file cannot be written. A file
    // with damaged lines is set aside (NAME.corrupt) before its good entries are written again; a
    // file that cannot be read at all is left as it is and not written during this launch.
    bool Submit(int score, const std::string& date);

private:
    std::string _path;
    bool _unreadable = false;
};

}  // namespace platform
