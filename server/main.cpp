// ozrith-leaderboard: the shared leaderboard service. One command starts it on a SQLite file;
// several can share one PostgreSQL database.
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/PostgresStore.h"
#include "server/ReplayVerifier.h"
#include "server/SqliteStore.h"

namespace {

// Wall-clock time in whole seconds, the fraction dropped: 12.9 s after the epoch gives 12. It
// follows adjustments of the system clock, so a later call can return a smaller number.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Declaration order matters here: the store, the verifier, the Api and the log mutex come before
// the server that works with them, so they are destroyed after it. Exit codes: 0 after a stop, 1
// when the store or the port cannot be opened, 2 when no store was named, and CLI11's own code for
// a bad command line.
int main(int argc, char** argv) {
    CLI::App app{"The Ozrith leaderboard service: checks every score by replaying its record."};
    std::string sqlite;
    std::string postgres;
    server::HttpOptions http;
    server::ApiLimits limits;
    int connections = 4;
    bool quiet = false;
    auto* sqliteOption = app.add_option("--sqlite", sqlite, "Keep the boards in this SQLite file");
    // Giving both stores is a parse error, so at most one of the two strings is filled below.
    app.add_option("--postgres", postgres,
                   "Keep the boards in PostgreSQL (a libpq connection string, such as "
                   "\"host=/run/postgresql dbname=ozrith\")")
        ->excludes(sqliteOption);
    // capture_default_str copies the value the field holds now into the help text, so the defaults
    // live in the structs alone.
    app.add_option("--host", http.host, "Address to listen on")->capture_default_str();
    app.add_option("--port", http.port, "Port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--threads", http.threads, "Requests served at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    app.add_option("--connections", connections, "PostgreSQL connections of this process")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_flag("--trust-proxy", http.trustProxy,
                 "Take the client's address from X-Forwarded-For (behind a reverse proxy only)");
    app.add_option("--submits-per-minute", limits.submitsPerPlayer, "Records a player may send")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--requests-per-minute", limits.perAddress, "Requests an address may make")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "Log nothing but start-up and failures");
    // --help arrives here as a ParseError too; app.exit then prints the help and returns 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (sqlite.empty() && postgres.empty()) {
        std::cerr << "ozrith-leaderboard: give --sqlite FILE or --postgres CONNECTION\n";
        return 2;
    }

    std::unique_ptr<server::Store> store;
    try {
        if (!sqlite.empty()) {
            store = std::make_unique<server::SqliteStore>(sqlite);
        } else {
            // Only this branch uses --connections; with SQLite the option is accepted and has no
            // effect.
            store = std::make_unique<server::PostgresStore>(postgres, connections);
        }
    } catch (const std::exception& e) {
        std::cerr << "ozrith-leaderboard: cannot open the store: " << e.what() << "\n";
        return 1;
    }
    const server::ReplayVerifier verifier;
    const server::Api api(*store, verifier, limits, Now);
    std::mutex logMutex;
    if (!quiet) {
        // Requests are served on several threads, so the lock keeps each line whole. It has to be
        // set before the server is built from these options.
        http.log = [&logMutex](const std::string& line) {
            std::lock_guard lock(logMutex);
            std::cout << line << std::endl;
        };
    }
    server::HttpServer httpServer(api, http);
    const int port = httpServer.Bind();
    if (port < 0) {
        std::cerr << "ozrith-leaderboard: cannot listen on " << http.host << ":" << http.port
                  << "\n";
        return 1;
    }
    // Prints the port Bind returned, not the one asked for, since --port 0 leaves the choice open.
    // std::endl flushes, so a script reading a pipe sees the line at once.
    std::cout << "ozrith-leaderboard listening on " << http.host << ":" << port << std::endl;
    // SIGINT and SIGTERM are taken by one thread that stops the server; the serving threads
    // (started by Serve) inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A signal that arrives before this thread reaches sigwait stays pending, because it is
    // blocked, and is picked up then. Stop runs on an ordinary thread, free of the limits on
    // signal handlers.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        httpServer.Stop();
    });
    httpServer.Serve();
    // Served to the end on a stop request from elsewhere: wake the stopper to let it go.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // Needed on every way out of Serve: destroying a std::thread that is still joinable ends the
    // process.
    stopper.join();
    return 0;
}
