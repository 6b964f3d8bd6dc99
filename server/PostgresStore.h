// The shared store: PostgreSQL, for several service processes over one database. Each process
// keeps a few connections of its own; everything else (players, boards, request counts) lives in
// the database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/Store.h"

namespace server {

class PostgresStore final : public Store {
public:
    // `connection` is a libpq connection string ("host=... dbname=..."). Creates the tables when
    // missing; throws when the database cannot be reached.
    PostgresStore(const std::string& connection, int connections);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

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

    // The process's connections, each used by one call at a time.
    struct Pool;

private:
    std::unique_ptr<Pool> _pool;
};

}  // namespace server
