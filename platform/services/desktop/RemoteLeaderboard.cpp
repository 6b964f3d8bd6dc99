// The shared leaderboard over HTTP (cpp-httplib). The player's token and the waiting records live
// in the data folder; a record leaves the outbox once the service has answered for it, and the
// service counts a record it already has once, so a resend after a crash costs nothing.
#include "platform/services/desktop/RemoteLeaderboard.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/services/desktop/LeaderboardOutbox.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

using nlohmann::json;

// The identity first contact gave this device on this service: "URL\nPLAYER\nTOKEN\n".
struct Identity {
    std::string player;
    std::string token;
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
        const std::string board = leaderboardId == Services::DAILY_BOARD ? "daily" : "all";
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

    void LoadIdentity() {
        const Storage::FileRead read = Storage::Read(_identityPath, 4096);
        if (!read.Ok()) {
            return;
        }
        const std::string text(read.Bytes.begin(), read.Bytes.end());
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        // Another service's identity is not this one's: first contact again.
        if (lines.size() == 3 && lines[0] == _options.url) {
            _identity = Identity{lines[1], lines[2]};
        }
    }

    // First contact, once per device and service. False while it cannot be made.
    bool EnsurePlayer() {
        if (!_identity.token.empty()) {
            return true;
        }
        httplib::Client client = Client();
        const json body{{"device", _options.deviceId}, {"name", _options.name}};
        const httplib::Result r = client.Post("/v1/players", body.dump(), "application/json");
        if (!r) {
            return false;  // offline: the games wait
        }
        const json answer = json::parse(r->body, nullptr, false);
        if (r->status != 201 || !answer.is_object() || !answer.contains("token")) {
            Log::Line("leaderboard: first contact refused (" + std::to_string(r->status) + ")");
            return false;
        }
        _identity = Identity{answer.value("player", ""), answer.value("token", "")};
        const std::string stored =
            _options.url + "\n" + _identity.player + "\n" + _identity.token + "\n";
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
            const json body{{"device", _options.deviceId}, {"record", record}};
            const httplib::Result r =
                client.Post("/v1/scores", auth, body.dump(), "application/json");
            if (!r || r->status == 429 || r->status >= 500 || r->status == 401) {
                return;  // later
            }
            if (r->status >= 400 && r->status != 409) {
                // Refused for good (it does not replay, or is not a game): it can never count.
                const json answer = json::parse(r->body, nullptr, false);
                Log::Line("leaderboard: a game was refused: " +
                          (answer.is_object() ? answer.value("error", "") : std::string()));
            }
            _outbox.Remove(record);
        }
    }

    // The top ten, and the player's own row after them when it is further down.
    std::vector<LeaderboardEntry> Board(const std::string& board) {
        std::vector<LeaderboardEntry> entries;
        httplib::Client client = Client();
        const httplib::Result top = client.Get(("/v1/boards/" + board + "?limit=10").c_str());
        if (!top || top->status != 200) {
            return entries;
        }
        const json rows = json::parse(top->body, nullptr, false);
        if (!rows.is_object() || !rows["entries"].is_array()) {
            return entries;
        }
        bool own = false;
        for (const json& row : rows["entries"]) {
            LeaderboardEntry entry;
            entry.score = row.value("score", 0);
            entry.rank = row.value("rank", 0);
            entry.isPlayer =
                !_identity.player.empty() && row.value("player", "") == _identity.player;
            own = own || entry.isPlayer;
            entries.push_back(entry);
        }
        if (!own && !_identity.player.empty()) {
            const httplib::Result best = client.Get(
                ("/v1/boards/" + board + "/players/" + _identity.player + "/best").c_str());
            const json answer =
                best && best->status == 200 ? json::parse(best->body, nullptr, false) : json();
            if (answer.is_object() && answer["best"].is_object()) {
                LeaderboardEntry entry;
                entry.score = answer["best"].value("score", 0);
                entry.rank = answer["best"].value("rank", 0);
                entry.isPlayer = true;
                entries.push_back(entry);
            }
        }
        return entries;
    }

    RemoteLeaderboardOptions _options;
    LeaderboardOutbox _outbox;
    std::string _identityPath;
    Identity _identity;  // the worker's, after construction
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
