// The desktop games service's leaderboard: the ten best submitted scores with their dates, kept
// in a small text file in the data folder.
#pragma once

#include <optional>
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
    // Adds a score and keeps the ten best, written through the save writer (a failure is logged
    // there); returns false when the file is not written at all. The file is read once, at the
    // first submission: a file with damaged lines is set aside (NAME.corrupt) before its good
    // entries are written again; a file that cannot be read at all is left as it is and not
    // written during this launch.
    bool Submit(int score, const std::string& date);
    // Reads the file now if it has not been read (Submit does it otherwise), so that a later
    // submission never waits on the disk; false when it cannot be read at all.
    bool Prepare();

private:
    std::string _path;
    bool _unreadable = false;
    // The list as last written, once read.
    std::optional<std::vector<LeaderboardEntry>> _entries;
};

}  // namespace platform
