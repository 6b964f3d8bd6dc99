// cpp-httplib under the API.
#include "server/HttpServer.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace server {
namespace {

// A fixed pool whose queue is bounded: when it is full the listener waits, so a flood of
// connections backs up in the kernel's accept queue instead of in this process.
class BoundedPool final : public httplib::TaskQueue {
public:
    // The workers start in the constructor's body, after every member is initialised, so one that
    // runs at once finds the mutex, the queue and _shutdown ready.
    BoundedPool(size_t threads, size_t queue) : _max(queue) {
        for (size_t i = 0; i < threads; ++i) {
            _threads.emplace_back([this] { Work(); });
        }
    }
    // Blocks the calling listener while the queue is full: with a limit of 64, the 65th waiting
    // job holds it until a worker takes one and signals _space. Shutdown ends the wait too, so the
    // queue may then pass its limit rather than leave the caller stuck.
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(_mutex);
        _space.wait(lock, [&] { return _jobs.size() < _max || _shutdown; });
        _jobs.push_back(std::move(fn));
        _ready.notify_one();
    }
    void shutdown() override {
        {
            // Set under the mutex, so that a worker between its check and its wait cannot miss the
            // wake-up that follows.
            std::lock_guard lock(_mutex);
            _shutdown = true;
        }
        _ready.notify_all();
        _space.notify_all();
        for (std::thread& t : _threads) {
            t.join();
        }
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [&] { return !_jobs.empty() || _shutdown; });
                // The wait ends only for a job or for shutdown, so an empty queue means shutdown.
                // Testing the queue, not the flag, lets the jobs already queued run first.
                if (_jobs.empty()) {
                    return;
                }
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _space.notify_one();
            }
            // Runs outside the lock; otherwise the workers would serve one connection at a time.
            job();
        }
    }
    size_t _max;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::condition_variable _space;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    bool _shutdown = false;
};

// The JSON is joined without escaping, which holds only while its parts are fixed codes and a
// number. Status 414 gives the code too_long and "(414)" in the message.
std::string ErrorBody(int status) {
    const char* code = status == 413   ? "too_large"
                       : status == 414 ? "too_long"
                       : status == 404 ? "not_found"
                                       : "bad_request";
    return std::string("{\"error\":\"") + code + "\",\"message\":\"The request was refused (" +
           std::to_string(status) + ").\"}";
}

// With trustProxy, takes what follows the last comma, less leading spaces: "a, b" gives "b". An
// absent header or a blank last entry falls back to the peer's address.
std::string ClientAddress(const httplib::Request& request, bool trustProxy) {
    if (trustProxy && request.has_header("X-Forwarded-For")) {
        const std::string chain = request.get_header_value("X-Forwarded-For");
        const size_t comma = chain.rfind(',');
        std::string last = comma == chain.npos ? chain : chain.substr(comma + 1);
        const size_t start = last.find_first_not_of(' ');
        return start == last.npos ? request.remote_addr : last.substr(start);
    }
    return request.remote_addr;
}

}  // namespace

HttpServer::HttpServer(const Api& api, HttpOptions options)
    : _api(api), _options(std::move(options)), _server(std::make_unique<httplib::Server>()) {
    // At least one of each: without a worker no job would run, and with a limit of zero enqueue
    // would wait until shutdown.
    const size_t threads = static_cast<size_t>(std::max(1, _options.threads));
    const size_t queue = static_cast<size_t>(std::max(1, _options.queue));
    // The library owns the pool this returns and calls its shutdown() before deleting it.
    _server->new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
    _server->set_payload_max_length(_api.MaxBodyBytes());
    _server->set_read_timeout(5, 0);
    _server->set_write_timeout(5, 0);
    _server->set_keep_alive_max_count(100);
    _server->set_keep_alive_timeout(5);
    const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        ApiRequest request{.method = req.method,
                           .path = req.path,
                           .query = {},
                           .body = req.body,
                           .authorization = req.get_header_value("Authorization"),
                           .address = ClientAddress(req, _options.trustProxy)};
        // A repeated parameter keeps its first value, since emplace leaves an existing key alone.
        for (const auto& [key, value] : req.params) {
            request.query.emplace(key, value);
        }
        const ApiResponse response = _api.Handle(request);
        res.status = response.status;
        res.set_content(response.body, "application/json");
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        // The browser game is served from elsewhere; no request of this API rides on cookies.
        res.set_header("Access-Control-Allow-Origin", "*");
        if (response.retryAfter > 0) {
            res.set_header("Retry-After", std::to_string(response.retryAfter));
        }
        if (_options.log) {
            std::string line = Api::LogLine(request, response);
            if (!response.fault.empty()) {
                line += " (" + response.fault.substr(0, 200) + ")";
            }
            _options.log(line);
        }
    };
    // Every address goes to the API, which answers unknown ones itself.
    _server->Get(".*", handle);
    _server->Post(".*", handle);
    _server->Put(".*", handle);
    _server->Delete(".*", handle);
    _server->Patch(".*", handle);
    // A browser's preflight is answered here without reaching the API, so it leaves no log line.
    _server->Options(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    _server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Errors the API answered already have a JSON body and pass unchanged; only the library's
        // own refusals, such as a body over the limit, are filled in.
        if (res.body.empty()) {
            res.set_content(ErrorBody(res.status), "application/json");
        }
    });
}

HttpServer::~HttpServer() {
    Stop();
}

int HttpServer::Bind() {
    const int port = _options.port == 0 ? _server->bind_to_any_port(_options.host)
                     : _server->bind_to_port(_options.host, _options.port) ? _options.port
                                                                           : -1;
    // Set before Serve() runs, so that a Stop() in between knows a loop is coming and waits for
    // it.
    _serving = port > 0;
    return port;
}

void HttpServer::Serve() {
    _server->listen_after_bind();
    // Cleared once the loop has ended or failed to start, so that a later Stop() does not wait for
    // it.
    _serving = false;
}

void HttpServer::Stop() {
    // A stop that comes before the loop is running would be lost: wait for it to run.
    while (_serving && !_server->is_running()) {
        std::this_thread::yield();
    }
    _server->stop();
}

}  // namespace server
