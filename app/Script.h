// The driver's script language: one command a line, '#' starts a comment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Vec3.h"

namespace app {

// A point: world coordinates, or a named target resolved when the command runs.
struct Point final {
    std::optional<platform::Vec3> world;
    std::string target;  // "deck:0", "board:2,3", "button:Play", "toggle:Music"
};

struct Command final {
    enum class Kind { FRAMES, UNTIL, DOWN, MOVE, UP, TAP, DRAG, DUMP, SCREENSHOT, QUIT, AUTOPLAY };
    Kind kind = Kind::FRAMES;
    int line = 0;
    int count = 0;     // frames N, until MAX, drag steps
    std::string text;  // until STATE, screenshot FILE
    Point a;
    Point b;
};

struct ParsedScript final {
    std::vector<Command> commands;
    std::string error;  // "line 3: ..." when a line is malformed
    bool ok() const { return error.empty(); }
};

ParsedScript ParseScript(const std::string& text);

// The longest line and the largest script the driver reads: far beyond any real script.
inline constexpr size_t MAX_SCRIPT_LINE = 4096;
inline constexpr size_t MAX_SCRIPT_BYTES = 1024 * 1024;
// Reads a script as a stream, line by line within the bounds above: "-" is standard input; any
// other name must be a regular file (a pipe, a device or a folder is refused, never waited on).
// False with one line of why otherwise.
bool ReadScriptText(const std::string& path, std::string& text, std::string& error);
// The same from an open descriptor (what "-" reads).
bool ReadScriptStream(int fd, const std::string& name, std::string& text, std::string& error);

}  // namespace app
