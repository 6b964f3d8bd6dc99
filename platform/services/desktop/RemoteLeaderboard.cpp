// The shared leaderboard over HTTP (cpp-httplib). The player's token and the waiting records live
// in the data folder; a record leaves the outbox once the service has answered for it, and the
// service counts a record it already has once, so a resend after a crash costs nothing.
#include "platform/services/desktop/RemoteLeaderboard.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/services/LeaderboardProtocol.h"
#include "platform/services/desktop/LeaderboardOutbox.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

namespace Protocol = LeaderboardProtocol;

// An answer's status and body; status 0 when the service was not reached.
struct Reply {
    int status = 0;
    std::string body;
};

class RemoteGames final : public GamesService, public std::enable_shared_from_this<RemoteGames> {
public:
    explicit RemoteGames(RemoteLeaderboardOptions options)
        : _options(std::move(options)),
          _outbox(_options.dataFolder + "/leaderboard.outbox"),
          _identityPath(_options.dataFolder + "/leaderboard.player") {
        LoadIdentity();
        _worker = std::thread([this] { Work(); });
    }
    ~RemoteGames() override {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _worker.join();
    }

    // Signed in at once, the network or not: games are kept for the service until it answers.
    void SignIn(std::function<void(bool, const std::string&)> done) override {
        _signedIn = true;
        MainThread::Post([weak = weak_from_this(), done = std::move(done)] {
            if (weak.lock() && done) {
                done(true, "Authenticated");
            }
        });
        Enqueue([this] { Flush(); });
    }
    bool IsSignedIn() const override { return _signedIn; }
    void ReportScore(int, const std::string&, std::function<void(bool)> done) override {
        // The score travels in the game's record (SubmitRecord), checked by the service.
        if (done) {
            MainThread::Post([done = std::move(done)] { done(true); });
        }
    }
    void SubmitRecord(const std::string& recordText) override {
        if (!_outbox.Add(recordText)) {
            Log::Line("leaderboard: a finished game could not be kept for the service");
        }
        Enqueue([this] { Flush(); });
    }
    void ShowLeaderboard(const std::string&) override {}
    bool HasLeaderboardScreen() const override { return false; }
    bool HasDailyBoard() const override { return true; }
    void LoadScores(const std::string& leaderboardId,
                    std::function<void(std::vector<LeaderboardEntry>)> done) override {
        const std::string board = Protocol::BoardName(leaderboardId);
        Enqueue([this, board, done = std::move(done)]() mutable {
            Flush();
            std::vector<LeaderboardEntry> entries = Board(board);
            Answer([done = std::move(done), entries = std::move(entries)]() mutable {
                if (done) {
                    done(std::move(entries));
                }
            });
        });
    }
    void LoadRecord(const std::string& recordId,
                    std::function<void(std::optional<std::string>)> done) override {
        const std::string path = Protocol::RecordPath(recordId);
        Enqueue([this, path, done = std::move(done)]() mutable {
            std::optional<std::string> text;
            if (!path.empty()) {
                const Reply r = Get(path);
                text = Protocol::RecordText(r.status, r.body);
            }
            Answer([done = std::move(done), text = std::move(text)]() mutable {
                if (done) {
                    done(std::move(text));
                }
            });
        });
    }

private:
    // From the main thread: work for the worker.
    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            ++_outstanding;
        }
        _wake.notify_one();
        Pump();
    }
    // Hands work to the main thread; the pump runs it there.
    void Answer(std::function<void()> work) {
        std::lock_guard lock(_mutex);
        _answers.push_back(std::move(work));
    }
    // On the main thread, once a frame while the worker has work: runs its answers.
    void Pump() {
        if (_pumping) {
            return;
        }
        _pumping = true;
        MainThread::Post([weak = weak_from_this()] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->_pumping = false;
            std::deque<std::function<void()>> answers;
            bool busy = false;
            {
                std::lock_guard lock(self->_mutex);
                answers.swap(self->_answers);
                busy = self->_outstanding > 0;
            }
            for (auto& work : answers) {
                work();
            }
            if (busy) {
                self->Pump();
            }
        });
    }

    void Work() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            // With games waiting, try again now and then even when nothing asks.
            _wake.wait_for(lock, std::chrono::seconds(30), [&] { return _stop || !_jobs.empty(); });
            if (_stop) {
                return;
            }
            if (_jobs.empty()) {
                lock.unlock();
                Flush();
                lock.lock();
                continue;
            }
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            --_outstanding;
        }
    }

    httplib::Client Client() const {
        httplib::Client client(_options.url);
        client.set_connection_timeout(3, 0);
        client.set_read_timeout(5, 0);
        client.set_write_timeout(5, 0);
        client.enable_server_certificate_verification(true);
        return client;
    }
    static Reply ReplyOf(const httplib::Result& r) {
        return r ? Reply{r->status, r->body} : Reply{};
    }
    Reply Get(const std::string& path) const { return ReplyOf(Client().Get(path.c_str())); }
    Reply Post(httplib::Client& client, const char* path, const std::string& body,
               const httplib::Headers& headers = {}) const {
        return ReplyOf(client.Post(path, headers, body, "application/json"));
    }

    void LoadIdentity() {
        const Storage::FileRead read = Storage::Read(_identityPath, 4096);
        if (!read.Ok()) {
            return;
        }
        // Another service's identity is not this one's: first contact again.
        _identity =
            Protocol::ReadIdentity(std::string(read.Bytes.begin(), read.Bytes.end()), _options.url)
                .value_or(Protocol::Identity{});
    }

    // First contact, once per device and service. False while it cannot be made.
    bool EnsurePlayer() {
        if (!_identity.token.empty()) {
            return true;
        }
        httplib::Client client = Client();
        const Reply r = Post(client, Protocol::PLAYERS_PATH,
                             Protocol::FirstContactBody(_options.deviceId, _options.name));
        const std::optional<Protocol::Identity> identity =
            Protocol::FirstContactAnswer(r.status, r.body);
        if (!identity) {
            return false;  // offline, or refused: the games wait
        }
        _identity = *identity;
        const std::string stored = Protocol::WriteIdentity(_options.url, _identity);
        Storage::ReplaceFile(_identityPath, std::vector<uint8_t>(stored.begin(), stored.end()));
        return true;
    }

    // Sends every waiting game, oldest first, until one cannot go now.
    void Flush() {
        if (_outbox.Pending().empty() || !EnsurePlayer()) {
            return;
        }
        httplib::Client client = Client();
        const httplib::Headers auth{{"Authorization", "Bearer " + _identity.token}};
        for (const std::string& record : _outbox.Pending()) {
            const Reply r = Post(client, Protocol::SCORES_PATH,
                                 Protocol::SubmitBody(_options.deviceId, record), auth);
            if (Protocol::SubmitAnswer(r.status, r.body) == Protocol::Submitted::LATER) {
                return;
            }
            _outbox.Remove(record);
        }
    }

    // The top ten, and the player's own row after them when it is further down.
    std::vector<LeaderboardEntry> Board(const std::string& board) {
        const Reply top = Get(Protocol::TopPath(board));
        bool own = false;
        std::vector<LeaderboardEntry> entries =
            Protocol::TopEntries(top.status, top.body, _identity.player, own);
        if (top.status == 200 && !own && !_identity.player.empty()) {
            const Reply best = Get(Protocol::BestPath(board, _identity.player));
            if (auto entry = Protocol::BestEntry(best.status, best.body)) {
                entries.push_back(std::move(*entry));
            }
        }
        return entries;
    }

    RemoteLeaderboardOptions _options;
    LeaderboardOutbox _outbox;
    std::string _identityPath;
    Protocol::Identity _identity;  // the worker's, after construction
    bool _signedIn = false;
    bool _pumping = false;  // main thread only

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::deque<std::function<void()>> _answers;
    int _outstanding = 0;
    bool _stop = false;
    std::thread _worker;
};

}  // namespace

std::shared_ptr<GamesService> MakeRemoteLeaderboard(const RemoteLeaderboardOptions& options) {
    return std::make_shared<RemoteGames>(options);
}

}  // namespace platform
