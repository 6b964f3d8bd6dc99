// The program's start-up failures: each one exits with its code before anything runs, and a script
// that cannot be read is never taken for an empty one.
#include "app/App.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "platform/storage/Storage.h"
#include "support/TempDir.h"

namespace {

TEST(AppTest, UnreadableScriptExitsTwo) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("scripts"));
    const std::string cases[] = {
        dir.File("missing.txt"),
        dir.File("scripts"),  // a folder reads as nothing, but it is no script
    };
    for (const std::string& script : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(app::Run({"--headless", "--data-dir", dir.File("data"), "--script", script}), 2);
    }
}

TEST(AppTest, MalformedScriptExitsTwoBeforeAnythingRuns) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("bad.txt"))
        << "frames 1\nscreenshot " << dir.File("shot.png") << "\nfly away\n";
    EXPECT_EQ(
        app::Run({"--headless", "--data-dir", dir.File("data"), "--script", dir.File("bad.txt")}),
        2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("shot.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("data"))) << "not even the data folder is made";
}

// Pipes where the game's files belong would block a launch that opened them: it must start, play
// and quit without waiting on any, and leave every one as it was.
TEST(AppTest, ALaunchNeverWaitsOnWhatIsInTheDataFolder) {
    testsupport::TempDir dir;
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data);
    const char* names[] = {"save.dat", "session.dat", "leaderboard.dat", "device.id",
                           "analytics.log"};
    for (const char* name : names) {
        ASSERT_EQ(::mkfifo((data + "/" + name).c_str(), 0600), 0) << name;
    }
    // A setting changed (a write of save.dat), then a game played until it is over.
    std::ofstream(dir.File("play.txt"))
        << "frames 10\ntap button:options\nframes 40\ntap toggle:Sound\nframes 5\n"
           "tap button:Back\nframes 60\ntap button:Play\nuntil PLAY\nautoplay\nquit\n";
    EXPECT_EQ(app::Run({"--headless", "--seed", "3", "--data-dir", data, "--script",
                        dir.File("play.txt")}),
              0);
    for (const char* name : names) {
        EXPECT_TRUE(std::filesystem::is_fifo(data + "/" + name)) << name;
    }
}

// A script is read as a bounded stream, and only from a regular file (or standard input):
// nothing there can block the start or grow without end.
TEST(AppTest, AScriptThatCannotBeReadWithinItsBoundsExitsTwoAtOnce) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::ofstream(dir.File("long-line.txt")) << "frames 1\n# " << std::string(5000, 'x') << "\n";
    {
        std::ofstream big(dir.File("big.txt"));
        for (size_t size = 0; size <= app::MAX_SCRIPT_BYTES; size += 9) {
            big << "frames 1\n";
        }
    }
    const struct {
        std::string script, error;
    } cases[] = {
        {dir.File("pipe"), "it is a named pipe"},
        {"/dev/zero", "it is not a regular file"},
        {dir.File("long-line.txt"), "line 2 is longer than 4096 bytes"},
        {dir.File("big.txt"), "is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string text, error;
        EXPECT_FALSE(app::ReadScriptText(c.script, text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(app::Run({"--headless", "--data-dir", dir.File("data"), "--script", c.script}),
                  2);
    }
    // Standard input has the same bounds.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string endless(5000, 'y');
    ASSERT_EQ(::write(fds[1], endless.data(), endless.size()),
              static_cast<ssize_t>(endless.size()));
    ::close(fds[1]);
    std::string text, error;
    EXPECT_FALSE(app::ReadScriptStream(fds[0], "from standard input", text, error));
    EXPECT_EQ(error, "script from standard input: line 1 is longer than 4096 bytes");
    ::close(fds[0]);
}

// A screenshot is written through a file of its own and renamed into place: a pipe never blocks
// it, a device never swallows it, and every failure ends the run with exit 1.
TEST(AppTest, AScreenshotIsWrittenWholeOrTheRunFails) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("shots"));
    const struct {
        std::string target;
        int exit;
    } cases[] = {
        {dir.File("shots/shot.png"), 0},
        {dir.File("pipe.png"), 1},
        {"/dev/full", 1},
        {dir.File("no/such/folder/shot.png"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::ofstream(dir.File("shot.txt")) << "frames 1\nscreenshot " << c.target << "\n";
        EXPECT_EQ(app::Run({"--headless", "--size", "108x234", "--data-dir", dir.File("data"),
                            "--script", dir.File("shot.txt")}),
                  c.exit);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.png")));
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("shots"))) {
        shots.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(shots, std::vector<std::string>{"shot.png"}) << "no temporary file is left";
}

// Hostile data folders: each is found out at start-up with one line, and nothing the player or
// another copy of the game has there is touched.
TEST(AppTest, AHeadlessRunRefusesADataFolderItCannotOwn) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("play.txt")) << "frames 1\n";
    const std::string held = dir.File("held");
    std::filesystem::create_directories(held);
    std::ofstream(held + "/save.dat") << "the other copy's";
    std::ofstream(held + "/save.dat.tmp-Ab3xYz") << "the other copy's write in progress";
    const int other = ::open((held + "/" + platform::Storage::LOCK_FILE).c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const std::string deep = dir.PathOfLength(PATH_MAX - 20);
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    std::ofstream(dir.File("a-file")) << "x";
    const struct {
        const char* what;
        std::string folder;
        int exit;
    } cases[] = {
        {"held by another copy", held, 3},
        {"no room for a temporary name", deep, 1},
        {"a file", dir.File("a-file"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            app::Run({"--headless", "--data-dir", c.folder, "--script", dir.File("play.txt")}),
            c.exit);
    }
    ::close(other);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(held)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ozrith.lock", "save.dat", "save.dat.tmp-Ab3xYz"}));
    EXPECT_TRUE(std::filesystem::is_empty(deep));
}

// Without HOME, and with XDG_DATA_HOME empty, there is no data folder: never the current one.
TEST(AppTest, WithoutAUsableHomeNothingIsWrittenInTheCurrentFolder) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("play.txt")) << "frames 1\n";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    const auto cwd = std::filesystem::current_path();
    std::filesystem::create_directories(dir.File("cwd"));
    std::filesystem::current_path(dir.File("cwd"));
    ::unsetenv("HOME");
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(app::Run({"--headless", "--script", dir.File("play.txt")}), 1);
    ::unsetenv("XDG_DATA_HOME");
    if (home != nullptr) {
        ::setenv("HOME", savedHome.c_str(), 1);
    }
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("cwd")));
}

// A launch that owns its folder sweeps what the game's own interrupted writes left, and only that.
TEST(AppTest, TheStartUpSweepKeepsThePlayersOwnFiles) {
    testsupport::TempDir dir;
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data);
    for (const char* name : {"thesis.tmp", "notes.tmp-1-2", "save.dat.tmp-123-4",
                             "session.dat.tmp-Ab3xYz", "device.id.tmp"}) {
        std::ofstream(data + "/" + name) << "x";
    }
    std::ofstream(dir.File("play.txt")) << "frames 1\n";
    ASSERT_EQ(app::Run({"--headless", "--data-dir", data, "--script", dir.File("play.txt")}), 0);
    for (const char* name : {"thesis.tmp", "notes.tmp-1-2"}) {
        EXPECT_TRUE(std::filesystem::exists(data + "/" + name)) << name;
    }
    for (const char* name : {"save.dat.tmp-123-4", "session.dat.tmp-Ab3xYz", "device.id.tmp"}) {
        EXPECT_FALSE(std::filesystem::exists(data + "/" + name)) << name;
    }
}

TEST(AppTest, BadCommandLineExitsTwo) {
    EXPECT_EQ(app::Run({"--size", "tiny"}), 2);
    EXPECT_EQ(app::Run({"--headless"}), 2);
}

}  // namespace
