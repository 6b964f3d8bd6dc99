// The shared leaderboard in the browser: first contact, the outbox of finished games in the data
// folder (IndexedDB underneath), and the boards, one request at a time by fetch.
#include "platform/services/web/WebRemoteLeaderboard.h"

#include <functional>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/services/LeaderboardProtocol.h"
#include "platform/services/desktop/LeaderboardOutbox.h"
#include "platform/storage/Storage.h"

// platform/services/web/leaderboard.js
extern "C" void ozrith_web_fetch(int id, const char* method, const char* url, const char* body,
                                 const char* token, void (*done)(int, int, const char*));

namespace platform {
namespace {

namespace Protocol = LeaderboardProtocol;
using Reply = std::function<void(int status, const std::string& body)>;

// Replies of the requests under way, by request id. A reply stays here until FetchDone takes it,
// and those that captured a shared pointer keep their service alive that long.
std::map<int, Reply>& Waiting() {
    static std::map<int, Reply> waiting;
    return waiting;
}

// A plain function, so it can be passed to the script side as a C callback; the id is what leads
// back to the reply. An id that is not waiting, such as one answered twice, is ignored.
void FetchDone(int id, int status, const char* body) {
    auto found = Waiting().find(id);
    if (found == Waiting().end()) {
        return;
    }
    // Taken out of the map before it runs, because a reply may itself start the next Fetch and so
    // change the map.
    Reply reply = std::move(found->second);
    Waiting().erase(found);
    reply(status, body ? body : "");
}

// The reply is stored before the script is called, so it is found even if the answer comes during
// that call. The text pointers are good only until Fetch returns; whatever needs them later must
// have its own copy.
void Fetch(const std::string& method, const std::string& url, const std::string& body,
           const std::string& token, Reply reply) {
    static int next = 0;
    const int id = ++next;
    Waiting().emplace(id, std::move(reply));
    ozrith_web_fetch(id, method.c_str(), url.c_str(), body.c_str(), token.c_str(), FetchDone);
}

// Sending is a chain of callbacks: Flush makes first contact if there is no token, SendNext posts
// one game and calls itself from the answer, and Done ends the run. The board and record requests
// run beside that chain and do not wait for it.
class WebRemoteGames final : public GamesService,
                             public std::enable_shared_from_this<WebRemoteGames> {
public:
    explicit WebRemoteGames(WebRemoteLeaderboardOptions options)
        : _options(std::move(options)),
          _outbox(_options.dataFolder + "/leaderboard.outbox"),
          _identityPath(_options.dataFolder + "/leaderboard.player") {
        // When the file cannot be read, or ReadIdentity finds nothing in it for this URL, the
        // identity stays empty, and the empty token makes Flush begin with first contact.
        const Storage::FileRead read = Storage::Read(_identityPath, 4096);
        if (read.Ok()) {
            _identity = Protocol::ReadIdentity(std::string(read.Bytes.begin(), read.Bytes.end()),
                                               _options.url)
                            .value_or(Protocol::Identity{});
        }
    }

    // Reports success without waiting for the network, since games are kept in the outbox anyway.
    // The weak pointer drops the callback if the service is gone by the time the main thread runs
    // it.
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
    // Sends nothing and reports success: what reaches the service is the game's record, through
    // SubmitRecord.
    void ReportScore(int, const std::string&, std::function<void(bool)> done) override {
        if (done) {
            MainThread::Post([done = std::move(done)] { done(true); });
        }
    }
    void SubmitRecord(const std::string& recordText) override {
        // Add also returns false when only the file write failed; the record is then still in the
        // outbox's memory, so the Flush below can send it during this visit.
        if (!_outbox.Add(recordText)) {
            Log::Line("leaderboard: a finished game could not be kept for the service");
        }
        Flush();
    }
    void ShowLeaderboard(const std::string&) override {}
    bool HasLeaderboardScreen() const override { return false; }
    bool HasDailyBoard() const override { return true; }
    // Takes one request or two: the top list, then the player's own row if the list lacks it. The
    // result goes through answer in either case, so the caller hears once, by a main-thread post.
    void LoadScores(const std::string& leaderboardId,
                    std::function<void(std::vector<LeaderboardEntry>)> done) override {
        const std::string board = Protocol::BoardName(leaderboardId);
        auto answer = [weak = weak_from_this(),
                       done = std::move(done)](std::vector<LeaderboardEntry> entries) mutable {
            MainThread::Post(
                [weak, done = std::move(done), entries = std::move(entries)]() mutable {
                    if (weak.lock() && done) {
                        done(std::move(entries));
                    }
                });
        };
        // Holds the service strongly because the reply reads its identity and options; the final
        // answer holds it only weakly.
        Fetch("GET", _options.url + Protocol::TopPath(board), "", "",
              [self = shared_from_this(), board, answer = std::move(answer)](
                  int status, const std::string& body) mutable {
                  bool own = false;
                  std::vector<LeaderboardEntry> entries =
                      Protocol::TopEntries(status, body, self->_identity.player, own);
                  // The second request makes sense only when the top list arrived, a player is
                  // known and is not in it. A player ranked 37th gets their row added after the
                  // top rows; one ranked 3rd is already there.
                  if (own || self->_identity.player.empty() || status != 200) {
                      answer(std::move(entries));
                      return;
                  }
                  Fetch("GET",
                        self->_options.url + Protocol::BestPath(board, self->_identity.player), "",
                        "",
                        [entries = std::move(entries), answer = std::move(answer)](
                            int s, const std::string& b) mutable {
                            // If the own row cannot be had, the top entries are still delivered
                            // without it.
                            if (auto entry = Protocol::BestEntry(s, b)) {
                                entries.push_back(std::move(*entry));
                            }
                            answer(std::move(entries));
                        });
              });
    }
    void LoadRecord(const std::string& recordId,
                    std::function<void(std::optional<std::string>)> done) override {
        auto answer = [weak = weak_from_this(),
                       done = std::move(done)](std::optional<std::string> text) mutable {
            MainThread::Post([weak, done = std::move(done), text = std::move(text)]() mutable {
                if (weak.lock() && done) {
                    done(std::move(text));
                }
            });
        };
        const std::string path = Protocol::RecordPath(recordId);
        // An id that gives no path is answered with nothing and no request, but still by a post,
        // so the caller is not called back from inside LoadRecord.
        if (path.empty()) {
            answer(std::nullopt);
            return;
        }
        Fetch("GET", _options.url + path, "", "",
              [answer = std::move(answer)](int status, const std::string& body) mutable {
                  answer(Protocol::RecordText(status, body));
              });
    }

private:
    // Sends the waiting games one at a time, oldest first, after first contact if need be.
    void Flush() {
        // One run at a time, or two chains would post the same front record. The call is only
        // noted: three calls during a run lead to one restart in Done.
        if (_flushing) {
            _again = true;
            return;
        }
        if (_outbox.Pending().empty()) {
            return;
        }
        _flushing = true;
        if (!_identity.token.empty()) {
            SendNext();
            return;
        }
        Fetch("POST", _options.url + Protocol::PLAYERS_PATH,
              Protocol::FirstContactBody(_options.deviceId, _options.name), "",
              [self = shared_from_this()](int status, const std::string& reply) {
                  const std::optional<Protocol::Identity> identity =
                      Protocol::FirstContactAnswer(status, reply);
                  // Without an identity no game can be sent, so the run ends and the games stay in
                  // the outbox for a later Flush.
                  if (!identity) {
                      self->Done();
                      return;
                  }
                  // Kept in memory before it is stored, so this run can go on even if the file
                  // cannot be written; the next visit would then make first contact again.
                  self->_identity = *identity;
                  const std::string stored = Protocol::WriteIdentity(self->_options.url, *identity);
                  Storage::ReplaceFile(self->_identityPath,
                                       std::vector<uint8_t>(stored.begin(), stored.end()));
                  self->SendNext();
              });
    }
    // Reads the outbox afresh for every game, so one added during the run goes in the same run,
    // and the chain ends when nothing is left.
    void SendNext() {
        const std::vector<std::string> pending = _outbox.Pending();
        if (pending.empty()) {
            Done();
            return;
        }
        // A copy that the reply carries along, as the list is gone by the time the answer comes.
        // Remove looks for the text, not a position, so it still takes out the right game if the
        // outbox has changed meanwhile.
        const std::string record = pending.front();
        Fetch("POST", _options.url + Protocol::SCORES_PATH,
              Protocol::SubmitBody(_options.deviceId, record), _identity.token,
              [self = shared_from_this(), record](int status, const std::string& reply) {
                  // Only LATER keeps the game and stops the run. Any other answer removes it, so
                  // one the service will not take cannot hold up those behind it.
                  if (Protocol::SubmitAnswer(status, reply) == Protocol::Submitted::LATER) {
                      self->Done();  // later: the next game, the next visit
                      return;
                  }
                  self->_outbox.Remove(record);
                  self->SendNext();
              });
    }
    // Both flags must be cleared before Flush is called again: with _flushing still set, Flush
    // would only note the call and return.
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
    Protocol::Identity _identity;
    bool _signedIn = false;
    // True from the start of a run until Done. Every way out of the chain has to go through Done,
    // or later calls would only set _again and no game would be sent.
    bool _flushing = false;
    bool _again = false;
};

}  // namespace

std::shared_ptr<GamesService> MakeWebRemoteLeaderboard(const WebRemoteLeaderboardOptions& options) {
    // The object must be owned by a shared pointer from the start, since its methods call
    // shared_from_this and weak_from_this.
    return std::make_shared<WebRemoteGames>(options);
}

}  // namespace platform
