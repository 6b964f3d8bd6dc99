// The shared leaderboard service on a loopback port of its own, in the test's process, over a
// SQLite file: the real API and the real replaying check, for the game's clients to talk to.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/ReplayVerifier.h"
#include "server/SqliteStore.h"

namespace testsupport {

class LeaderboardService final {
public:
    // Port 0 takes a free one. The clock stands still, so a day's board is the same all run.
    LeaderboardService(const std::string& database, int port)
        : _store(database),
          _api(_store, _verifier, server::ApiLimits{}, [] { return int64_t{1'800'000'000}; }),
          _http(_api, server::HttpOptions{.host = "127.0.0.1",
                                          .port = port,
                                          .threads = 2,
                                          .queue = 8,
                                          .trustProxy = false,
                                          .log = nullptr}) {
        Port = _http.Bind();
        _thread = std::thread([this] { _http.Serve(); });
    }
    ~LeaderboardService() {
        _http.Stop();
        _thread.join();
    }
    LeaderboardService(const LeaderboardService&) = delete;
    LeaderboardService& operator=(const LeaderboardService&) = delete;

    std::vector<server::BoardEntry> Top() { return _store.Top("all", 10); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
    int Port = -1;

private:
    server::SqliteStore _store;
    server::ReplayVerifier _verifier;
    server::Api _api;
    server::HttpServer _http;
    std::thread _thread;
};

}  // namespace testsupport
