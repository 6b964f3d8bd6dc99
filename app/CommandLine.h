// The command line: what the player or a script asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options final {
    std::string dataDir;  // empty: the per-user preference folder
    std::optional<uint64_t> seed;
    std::optional<int> width;  // --size WxH
    std::optional<int> height;
    int safeTop = 0;
    int safeBottom = 0;
    bool headless = false;
    std::string script;  // "-" is standard input
    bool trace = false;
    bool fullscreen = false;
    bool signIn = true;
    // The shared leaderboard service's root ("http://host:port"); empty: the local stand-in.
    std::string leaderboard;
    bool autoplay =
        false;  // the window plays a demo by itself  // --no-sign-in makes the games service refuse
    std::string replay;  // a record file to watch
    double speed = 1.0;  // how many times the game's own pace a replay runs
};

struct ParseResult final {
    std::optional<Options> options;  // set when the game should run
    int exitCode = 0;                // otherwise: exit with this code
    std::string out;                 // text for standard output (help, version)
    std::string err;                 // text for standard error (one line and the usage)
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

}  // namespace app
