// The driver's script language: one command a line, '#' starts a comment.
#pragma once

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

}  // namespace app
