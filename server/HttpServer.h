// The API served over HTTP on cpp-httplib: bounded connections, bodies and time per request, one
// log line a request.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/Api.h"

namespace httplib {
class Server;
}

namespace server {

struct HttpOptions final {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    int threads = 8;
    // Connections accepted but not yet served; beyond this the listener waits.
    int queue = 64;
    // Behind a reverse proxy the peer is the proxy: take the client's address from the last
    // X-Forwarded-For entry, which the proxy itself appended.
    bool trustProxy = false;
    std::function<void(const std::string&)> log = nullptr;
};

class HttpServer final {
public:
    HttpServer(const Api& api, HttpOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds; returns the port, or -1 when it cannot. Once bound, Serve() must follow.
    int Bind();
    // Serves until Stop().
    void Serve();
    void Stop();

private:
    const Api& _api;
    HttpOptions _options;
    std::unique_ptr<httplib::Server> _server;
    std::atomic<bool> _serving{false};
};

}  // namespace server
