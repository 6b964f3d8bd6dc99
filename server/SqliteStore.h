// The embedded store: one SQLite file, opened in write-ahead mode so that readers never wait on
// the writer. Calls are serialised on one connection.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStore final : public Store {
public:
    // Opens (creating when missing) the database file and its tables; throws std::runtime_error
    // with SQLite's message when it cannot.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool CreatePlayer(const Player& player) override;
    std::optional<Player> FindPlayer(const std::string& device) override;
    bool RenamePlayer(const std::string& device, const std::string& name) override;
    SubmitOutcome Submit(const Submission& submission) override;
    std::vector<BoardEntry> Top(const std::string& board, int n) override;
    std::optional<Around> RankAround(const std::string& board, const std::string& publicId,
                                     int k) override;
    std::optional<BoardEntry> Best(const std::string& board, const std::string& publicId) override;
    std::optional<StoredRecord> Record(const std::string& id) override;
    int64_t CountRequest(const std::string& key, int64_t windowStart) override;

private:
    // Each statement is prepared once and kept; the caller holds _mutex.
    sqlite3_stmt* Prepared(const char* sql);
    std::optional<BoardEntry> BestLocked(const std::string& board, const std::string& publicId,
                                         int64_t* seq, int64_t* position);
    int64_t CountAbove(const std::string& board, int score);
    void Exec(const char* sql);

    std::mutex _mutex;
    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
    int64_t _sweptWindow = 0;
};

}  // namespace server
