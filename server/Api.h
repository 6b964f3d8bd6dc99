// The leaderboard's HTTP/JSON API as a plain function from a request to a response, so that the
// HTTP server, the tests and the fuzz target all drive the same code.
//
//   POST /v1/players                      {"device", "name"} → 201 {"player", "name", "token"}
//   PUT  /v1/players/name                 {"device", "name"} with the token → 200
//   POST /v1/scores                       {"device", "record" (the record's text)} with the token
//                                         → 201 {"record" (its id), "score", "boards"}
//   GET  /v1/boards/BOARD?limit=N         the best N of a board
//   GET  /v1/boards/BOARD/players/P?around=K   a player's rank with K rows above and below
//   GET  /v1/boards/BOARD/players/P/best  a player's own best
//   GET  /v1/records/ID                   a stored record, to watch
//   GET  /v1/daily                        today's day, seed and board
// BOARD is "all", "daily" (today's) or "daily-YYYY-MM-DD". The token travels as
// "Authorization: Bearer TOKEN". Every error is {"error": CODE, "message": TEXT}.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "game/Record.h"
#include "server/Store.h"
#include "server/Verifier.h"

namespace server {

struct ApiLimits final {
    size_t maxBodyBytes = 256 * 1024;
    // A record's text above this is larger than any real game (the record format's own cap).
    size_t maxRecordBytes = Record::MAX_TEXT;
    int maxTop = 100;
    int maxAround = 25;
    // Requests per minute. Counted in the store, so several processes share them.
    int64_t perAddress = 600;
    int64_t newPlayersPerAddress = 10;
    int64_t submitsPerPlayer = 30;
    // After a UTC day ends, its daily board still takes games for this long (a game started
    // just before midnight).
    int64_t dailyGraceSeconds = 3 * 3600;
};

struct ApiRequest final {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::string body;
    std::string authorization;
    std::string address;
};

struct ApiResponse final {
    int status = 200;
    std::string body;        // JSON
    int64_t retryAfter = 0;  // seconds, with 429
    std::string fault;       // for the service's log, when the store failed
};

class Api final {
public:
    Api(Store& store, const RecordVerifier& verifier, ApiLimits limits,
        std::function<int64_t()> clock);

    ApiResponse Handle(const ApiRequest& request) const;
    size_t MaxBodyBytes() const { return _limits.maxBodyBytes; }
    // One line for the log: what was asked and how it went, never the address, name or token.
    static std::string LogLine(const ApiRequest& request, const ApiResponse& response);

private:
    ApiResponse CreatePlayer(const ApiRequest& request, const std::string& address) const;
    ApiResponse Rename(const ApiRequest& request) const;
    ApiResponse SubmitScore(const ApiRequest& request) const;
    ApiResponse Board(const std::string& board, const ApiRequest& request) const;
    ApiResponse PlayerRank(const std::string& board, const std::string& player,
                           const ApiRequest& request) const;
    ApiResponse PlayerBest(const std::string& board, const std::string& player) const;
    ApiResponse Record(const std::string& id) const;
    ApiResponse Today() const;
    bool Limited(const std::string& key, int64_t limit, ApiResponse* response) const;

    Store& _store;
    const RecordVerifier& _verifier;
    ApiLimits _limits;
    std::function<int64_t()> _clock;
};

}  // namespace server
