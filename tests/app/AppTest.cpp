// The program's start-up failures: each one exits with its code before anything runs, and a script
// that cannot be read is never taken for an empty one.
#include "app/App.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

TEST(AppTest, BadCommandLineExitsTwo) {
    EXPECT_EQ(app::Run({"--size", "tiny"}), 2);
    EXPECT_EQ(app::Run({"--headless"}), 2);
}

}  // namespace
