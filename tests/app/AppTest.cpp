// The program's start-up failures: each one exits with its code before anything runs, and a script
// that cannot be read is never taken for an empty one.
#include "app/App.h"

#include <gtest/gtest.h>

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

TEST(AppTest, BadCommandLineExitsTwo) {
    EXPECT_EQ(app::Run({"--size", "tiny"}), 2);
    EXPECT_EQ(app::Run({"--headless"}), 2);
}

}  // namespace
