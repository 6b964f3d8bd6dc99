// Finished games waiting for the shared leaderboard: their records' texts, one a line, in a file
// of the data folder, so a game played offline goes when the service is back, even after a
// restart. Safe from the main thread and the service's worker at once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LeaderboardOutbox final {
public:
    // Beyond this many waiting games the oldest is let go (a year of offline play).
    static constexpr size_t MAX_RECORDS = 2000;
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024 * 1024;

    explicit LeaderboardOutbox(std::string path);
    // Adds a record unless it is already waiting; false when the file cannot be written.
    bool Add(const std::string& text);
    // Takes a record out once the service has answered for it.
    void Remove(const std::string& text);
    std::vector<std::string> Pending() const;

private:
    bool Write();
    std::string _path;
    mutable std::mutex _mutex;
    std::vector<std::string> _records;
};

}  // namespace platform
