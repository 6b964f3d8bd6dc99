// The driver's script language: what each well-formed line means, and that a malformed line is
// refused with its line number before anything runs.
#include "app/Script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::Command;
using app::ParseScript;
using Kind = app::Command::Kind;

// The checks here are EXPECT because gtest's ASSERT macros return without a value, which a
// function returning a Command cannot do.
Command Only(const std::string& text) {
    const auto parsed = ParseScript(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.commands.size(), 1u);
    // After a failed parse this hands back a default Command, so the caller goes on to its own
    // checks instead of indexing an empty vector.
    return parsed.commands.empty() ? Command{} : parsed.commands[0];
}

TEST(ScriptTest, CountsAndStates) {
    struct Case {
        const char* line;
        Kind kind;
        int count;
        const char* text;
    };
    // A kind that takes no number must leave count at 0, and an `until` without a limit gets 3600.
    // Zero frames is a valid request.
    const Case cases[] = {
        {"frames 30", Kind::FRAMES, 30, ""},
        {"frames 0", Kind::FRAMES, 0, ""},
        {"until PLAY", Kind::UNTIL, 3600, "PLAY"},
        {"until GAME_OVER 10", Kind::UNTIL, 10, "GAME_OVER"},
        {"dump", Kind::DUMP, 0, ""},
        {"quit", Kind::QUIT, 0, ""},
        {"screenshot shot.png", Kind::SCREENSHOT, 0, "shot.png"},
        {"screenshot \"my shot.png\"", Kind::SCREENSHOT, 0, "my shot.png"},
        {"  frames\t5   ", Kind::FRAMES, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Command command = Only(c.line);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.count, c.count);
        EXPECT_EQ(command.text, c.text);
    }
}

TEST(ScriptTest, PointsAreWorldCoordinatesOrTargets) {
    struct Case {
        const char* line;
        Kind kind;
        const char* targetA;  // empty: a world point
        float ax, ay;
        const char* targetB;
        int count;
    };
    // An unquoted target may hold spaces when it ends the line, as in `tap button:How To Play`.
    // With another point after it, quotes mark where it stops. A drag's count is the number after
    // both points, so `drag 0 0 1 1 4` gives 4, and without one it is 10.
    const Case cases[] = {
        {"tap 0 -3.5", Kind::TAP, "", 0.0f, -3.5f, "", 0},
        {"down 1e-1 2", Kind::DOWN, "", 0.1f, 2.0f, "", 0},
        {"move deck:2", Kind::MOVE, "deck:2", 0, 0, "", 0},
        {"up board:4,1", Kind::UP, "board:4,1", 0, 0, "", 0},
        {"tap button:How To Play", Kind::TAP, "button:How To Play", 0, 0, "", 0},
        {"tap toggle:Colour Blind Mode", Kind::TAP, "toggle:Colour Blind Mode", 0, 0, "", 0},
        {"drag deck:0 board:2,3", Kind::DRAG, "deck:0", 0, 0, "board:2,3", 10},
        {"drag 0 0 1 1 4", Kind::DRAG, "", 0, 0, "", 4},
        {"drag \"button:How To\" 3 -2 1", Kind::DRAG, "button:How To", 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Command command = Only(c.line);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.a.target, c.targetA);
        if (std::string(c.targetA).empty()) {
            // ASSERT, since the next lines dereference the optional; a failure here leaves the
            // whole test, later cases included.
            ASSERT_TRUE(command.a.world.has_value());
            EXPECT_FLOAT_EQ(command.a.world->x, c.ax);
            EXPECT_FLOAT_EQ(command.a.world->y, c.ay);
        } else {
            EXPECT_FALSE(command.a.world.has_value());
        }
        EXPECT_EQ(command.b.target, c.targetB);
        EXPECT_EQ(command.count, c.count);
    }
}

TEST(ScriptTest, CommentsBlankLinesAndWindowsLineEndsKeepLineNumbers) {
    const auto parsed = ParseScript(
        "# a test\r\n"
        "\r\n"
        "frames 2   # settle\r\n"
        "\t\r\n"
        "dump\r\n"
        "tap 1 2\r\n"
        "until PLAY 5");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.commands.size(), 4u);
    EXPECT_EQ(parsed.commands[0].line, 3);
    EXPECT_EQ(parsed.commands[1].line, 5);
    EXPECT_EQ(parsed.commands[1].kind, Kind::DUMP);
    EXPECT_FLOAT_EQ(parsed.commands[2].a.world->y, 2.0f);
    EXPECT_EQ(parsed.commands[3].line, 7);
    EXPECT_EQ(parsed.commands[3].count, 5);
}

TEST(ScriptTest, MalformedLinesAreRefusedWithTheirNumber) {
    // Some of these a lenient number parser would take: `0x1p3` is 8 in hexadecimal floating
    // point, and `inf` and `nan` are read by strtod. 99999999999 does not fit a 32-bit int, nor
    // 1e99 a float. A drag needs a count of at least 1, though `frames 0` is allowed.
    const char* bad[] = {
        "fly 1 2",     "frames",     "frames -1",         "frames 1.5",      "frames 99999999999",
        "frames 2 3",  "until",      "until NOT_A_STATE", "until PLAY soon", "until PLAY 1 2",
        "tap",         "tap 1",      "tap 1 nope",        "tap inf 0",       "tap nan 0",
        "tap 1 2 3",   "tap deck:",  "drag deck:0",       "drag 0 0 1 1 0",  "drag 0 0 1 1 2 3",
        "dump now",    "quit 1",     "screenshot",        "screenshot a b",  "tap +1 0",
        "tap 0x1p3 0", "tap 1e99 0", "tap . 0",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // The bad line comes third, after a valid command and a comment, so the error must count
        // both and the command already read must be dropped.
        const auto parsed =
            ParseScript(std::string("frames 1\n# fine so far\n") + line + "\ndump\n");
        EXPECT_FALSE(parsed.ok());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(parsed.error.rfind("line 3: ", 0), 0u) << parsed.error;
        EXPECT_TRUE(parsed.commands.empty()) << "nothing of a broken script runs";
    }
}

// A refused script has no commands either, so only ok() tells it apart from an empty one.
TEST(ScriptTest, EmptyScriptRunsNothing) {
    for (const char* text : {"", "\n\n", "# only a comment\n", "   \t  "}) {
        const auto parsed = ParseScript(text);
        EXPECT_TRUE(parsed.ok());
        EXPECT_TRUE(parsed.commands.empty());
    }
}

}  // namespace
