// The shared leaderboard in the browser: first contact, the outbox of finished games in the data
// folder (IndexedDB underneath), and the boards, one request at a time by fetch.
#include "platform/services/web/WebRemoteLeaderboard.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/services/desktop/LeaderboardOutbox.h"
#include "platform/storage/Storage.h"

// platform/services/web/leaderboard.js
extern "C" void ozrith_web_fetch(int id, const char* method, const char* url, const char* body,
                                 const char* token, void (*done)(int, int, const char*));

namespace platform {
namespace {

using nlohmann::json;
using Reply = std::function<void(int status, const std::string& body)>;

std::map<int, Reply>& Waiting() {
    static std::map<int, Reply> waiting;
    return waiting;
}

void FetchDone(int id, int status, const char* body) {
    auto found = Waiting().find(id);
    if (found == Waiting().end()) {
        return;
    }
    Reply reply = std::move(found->second);
    Waiting().erase(found);
    reply(status, body ? body : "");
}

void Fetch(const std::string& method, const std::string& url, const std::string& body,
           const std::string& token, Reply reply) {
    static int next = 0;
    const int id = ++next;
    Waiting().emplace(id, std::move(reply));
    ozrith_web_fetch(id, method.c_str(), url.c_str(), body.c_str(), token.c_str(), FetchDone);
}

class WebRemoteGames final : public GamesService,
                             public std::enable_shared_from_this<WebRemoteGames> {
public:
    explicit WebRemoteGames(WebRemoteLeaderboardOptions options)
        : _options(std::move(options)),
          _outbox(_options.dataFolder + "/leaderboard.outbox"),
          _identityPath(_options.dataFolder + "/leaderboard.player") {
        const Storage::FileRead read = Storage::Read(_identityPath, 4096);
        if (read.Ok()) {
            const std::string text(read.Bytes.begin(), read.Bytes.end());
            const size_t a = text.find('\n');
            const size_t b = a == std::string::npos ? a : text.find('\n', a + 1);
            const size_t c = b == std::string::npos ? b : text.find('\n', b + 1);
            if (c != std::string::npos && text.substr(0, a) == _options.url) {
                _player = text.substr(a + 1, b - a - 1);
                _token = text.substr(b + 1, c - b - 1);
            }
        }
    }

    void SignIn(std::function<void(bool, const std::string&)> done) override {
        _signedIn = true;
        MainThread::Post([weak = weak_from_this(), done = std::move(done)] {
            if (weak.lock() && done) {
                done(true, "Authenticated");
            }
        });
        Flush();
    }
    bool IsSignedIn() const override { return _signedIn; }
    void ReportScore(int, const std::string&, std::function<void(bool)> done) override {
        if (done) {
            MainThread::Post([done = std::move(done)] { done(true); });
        }
    }
    void SubmitRecord(const std::string& recordText) override {
        if (!_outbox.Add(recordText)) {
            Log::Line("leaderboard: a finished game could not be kept for the service");
        }
        Flush();
    }
    void ShowLeaderboard(const std::string&) override {}
    bool HasLeaderboardScreen() const override { return false; }
    bool HasDailyBoard() const override { return true; }
    void LoadScores(const std::string& leaderboardId,
                    std::function<void(std::vector<LeaderboardEntry>)> done) override {
        const std::string board = leaderboardId == Services::DAILY_BOARD ? "daily" : "all";
        auto answer = [weak = weak_from_this(),
                       done = std::move(done)](std::vector<LeaderboardEntry> entries) mutable {
            MainThread::Post(
                [weak, done = std::move(done), entries = std::move(entries)]() mutable {
                    if (weak.lock() && done) {
                        done(std::move(entries));
                    }
                });
        };
        Fetch("GET", _options.url + "/v1/boards/" + board + "?limit=10", "", "",
              [self = shared_from_this(), board, answer = std::move(answer)](
                  int status, const std::string& body) mutable {
                  std::vector<LeaderboardEntry> entries;
                  const json rows = status == 200 ? json::parse(body, nullptr, false) : json();
                  bool own = false;
                  if (rows.is_object() && rows["entries"].is_array()) {
                      for (const json& row : rows["entries"]) {
                          LeaderboardEntry entry;
                          entry.score = row.value("score", 0);
                          entry.rank = row.value("rank", 0);
                          entry.isPlayer =
                              !self->_player.empty() && row.value("player", "") == self->_player;
                          own = own || entry.isPlayer;
                          entries.push_back(entry);
                      }
                  }
                  if (own || self->_player.empty() || status != 200) {
                      answer(std::move(entries));
                      return;
                  }
                  Fetch("GET",
                        self->_options.url + "/v1/boards/" + board + "/players/" + self->_player +
                            "/best",
                        "", "",
                        [entries = std::move(entries), answer = std::move(answer)](
                            int s, const std::string& b) mutable {
                            const json best = s == 200 ? json::parse(b, nullptr, false) : json();
                            if (best.is_object() && best["best"].is_object()) {
                                LeaderboardEntry entry;
                                entry.score = best["best"].value("score", 0);
                                entry.rank = best["best"].value("rank", 0);
                                entry.isPlayer = true;
                                entries.push_back(entry);
                            }
                            answer(std::move(entries));
                        });
              });
    }

private:
    // Sends the waiting games one at a time, oldest first, after first contact if need be.
    void Flush() {
        if (_flushing) {
            _again = true;
            return;
        }
        if (_outbox.Pending().empty()) {
            return;
        }
        _flushing = true;
        if (!_token.empty()) {
            SendNext();
            return;
        }
        const json body{{"device", _options.deviceId}, {"name", _options.name}};
        Fetch("POST", _options.url + "/v1/players", body.dump(), "",
              [self = shared_from_this()](int status, const std::string& reply) {
                  const json answer = json::parse(reply, nullptr, false);
                  if (status != 201 || !answer.is_object() || !answer.contains("token")) {
                      if (status != 0) {
                          Log::Line("leaderboard: first contact refused (" +
                                    std::to_string(status) + ")");
                      }
                      self->Done();
                      return;
                  }
                  self->_player = answer.value("player", "");
                  self->_token = answer.value("token", "");
                  const std::string stored =
                      self->_options.url + "\n" + self->_player + "\n" + self->_token + "\n";
                  Storage::ReplaceFile(self->_identityPath,
                                       std::vector<uint8_t>(stored.begin(), stored.end()));
                  self->SendNext();
              });
    }
    void SendNext() {
        const std::vector<std::string> pending = _outbox.Pending();
        if (pending.empty()) {
            Done();
            return;
        }
        const std::string record = pending.front();
        const json body{{"device", _options.deviceId}, {"record", record}};
        Fetch("POST", _options.url + "/v1/scores", body.dump(), _token,
              [self = shared_from_this(), record](int status, const std::string&) {
                  if (status == 0 || status == 401 || status == 429 || status >= 500) {
                      self->Done();  // later: the next game, the next visit
                      return;
                  }
                  if (status >= 400 && status != 409) {
                      Log::Line("leaderboard: a game was refused (" + std::to_string(status) + ")");
                  }
                  self->_outbox.Remove(record);
                  self->SendNext();
              });
    }
    void Done() {
        _flushing = false;
        if (_again) {
            _again = false;
            Flush();
        }
    }

    WebRemoteLeaderboardOptions _options;
    LeaderboardOutbox _outbox;
    std::string _identityPath;
    std::string _player;
    std::string _token;
    bool _signedIn = false;
    bool _flushing = false;
    bool _again = false;
};

}  // namespace

std::shared_ptr<GamesService> MakeWebRemoteLeaderboard(const WebRemoteLeaderboardOptions& options) {
    return std::make_shared<WebRemoteGames>(options);
}

}  // namespace platform
