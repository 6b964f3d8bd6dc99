// The command line: what each accepted option sets, and that anything malformed exits 2 with one
// line naming the problem followed by the usage.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::ParseCommandLine;
using Args = std::vector<std::string>;

// The seed and the width are optionals, so "not given" stays distinct from any number a player
// could pass. The ASSERT comes first because reading through an empty optional would be undefined.
TEST(CommandLineTest, NoArgumentsOpensTheWindowWithDefaults) {
    const auto r = ParseCommandLine({});
    ASSERT_TRUE(r.options.has_value());
    EXPECT_FALSE(r.options->headless);
    EXPECT_FALSE(r.options->seed.has_value());
    EXPECT_FALSE(r.options->width.has_value());
    EXPECT_TRUE(r.options->dataDir.empty());
    EXPECT_EQ(r.options->safeTop, 0);
    EXPECT_EQ(r.options->safeBottom, 0);
}

TEST(CommandLineTest, EveryOptionLandsInItsField) {
    // The seed is above the signed 64-bit maximum, 9223372036854775807, but below the unsigned
    // one, so a parser using a signed type would fail here. The lone "-" must be taken as the
    // value of --script, not as another option.
    const auto r = ParseCommandLine({"--headless", "--script", "-", "--seed", "9999999999999999999",
                                     "--size", "720x1560", "--safe-area", "88,34", "--data-dir",
                                     "saves here", "--trace", "--fullscreen"});
    ASSERT_TRUE(r.options.has_value()) << r.err;
    const app::Options& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "-");
    EXPECT_EQ(o.seed, 9999999999999999999ull);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1560);
    EXPECT_EQ(o.safeTop, 88);
    EXPECT_EQ(o.safeBottom, 34);
    EXPECT_EQ(o.dataDir, "saves here");
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(CommandLineTest, AReplayTakesItsFileAndSpeedAndRunsHeadlessWithoutAScript) {
    // A headless run needs something to drive it: --headless alone is refused in the malformed
    // list below, and here the replay takes the place of the script.
    const auto r = ParseCommandLine({"--headless", "--replay", "game.dat", "--speed", "2.5"});
    ASSERT_TRUE(r.options.has_value()) << r.err;
    EXPECT_EQ(r.options->replay, "game.dat");
    EXPECT_DOUBLE_EQ(r.options->speed, 2.5);
    // Without --speed a replay runs at 1.0.
    EXPECT_DOUBLE_EQ(ParseCommandLine({"--replay", "game.dat"}).options->speed, 1.0);
}

// At least a tenth of the screen's height must be left to play on.
TEST(CommandLineTest, SafeAreaIsCheckedAgainstTheSizeGivenInAnyOrder) {
    // Of 100 pixels, 45 + 45 leaves 10, exactly a tenth, which still passes; 45 + 46 leaves 9 and
    // fails. The size comes after the safe area here, so the check has to wait until all the
    // arguments are read.
    EXPECT_TRUE(ParseCommandLine({"--safe-area", "45,45", "--size", "100x100"}).options);
    EXPECT_FALSE(ParseCommandLine({"--safe-area", "45,46", "--size", "100x100"}).options);
    EXPECT_FALSE(ParseCommandLine({"--safe-area", "50,49", "--size", "100x100"}).options);
    EXPECT_FALSE(ParseCommandLine({"--safe-area", "50,50", "--size", "100x100"}).options);
    // With no --size the same limit applies to the default height: 2340 - 2106 leaves 234, exactly
    // a tenth, and one pixel more leaves 233.
    EXPECT_TRUE(ParseCommandLine({"--safe-area", "1053,1053"}).options) << "the default 2340";
    EXPECT_FALSE(ParseCommandLine({"--safe-area", "1053,1054"}).options);
}

TEST(CommandLineTest, HelpAndVersionPrintAndStop) {
    for (const char* flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        // No options come back, just as for an error, so a caller must look at the exit code to
        // tell the two apart.
        const auto r = ParseCommandLine({flag});
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.empty());
        EXPECT_FALSE(r.out.empty());
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(ParseCommandLine({"--version"}).out.rfind("ozrith ", 0), 0u);
    EXPECT_NE(ParseCommandLine({"--help"}).out.find("--safe-area"), std::string::npos);
    EXPECT_NE(ParseCommandLine({"--help"}).out.find("3      (--headless) another copy"),
              std::string::npos);
}

TEST(CommandLineTest, MalformedInputExitsTwoWithOneLineAndTheUsage) {
    // The 21-digit seed does not fit in 64 bits and must be refused rather than wrapped. Other
    // entries are well formed by themselves but wrong in company: a script without --headless, a
    // speed without a replay, or a replay together with autoplay or a script.
    const Args bad[] = {
        {"--seed", "abc"},
        {"--seed", "-1"},
        {"--seed", "1.5"},
        {"--seed", "123456789012345678901"},
        {"--size", "1080"},
        {"--size", "10x10"},
        {"--size", "20000x100"},
        {"--size", "1080x2340x3"},
        {"--size", "-1080x2340"},
        {"--safe-area", "5"},
        {"--safe-area", "a,b"},
        {"--data-dir", ""},
        {"--script", "play.txt"},
        {"--headless"},
        {"--bogus"},
        {"--size"},
        {"stray"},
        {"--speed", "2"},
        {"--replay", "game.dat", "--speed", "0.1"},
        {"--replay", "game.dat", "--speed", "65"},
        {"--replay", "game.dat", "--speed", "fast"},
        {"--replay", "game.dat", "--speed", "-2"},
        {"--replay", "game.dat", "--autoplay"},
        {"--replay", "game.dat", "--headless", "--script", "-"},
    };
    for (const Args& args : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = ParseCommandLine(args);
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.exitCode, 2);
        // This is an ASSERT because the checks below take the first line apart on the assumption
        // that it starts with this prefix.
        ASSERT_EQ(r.err.rfind("ozrith: ", 0), 0u) << r.err;
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_GT(first.size(), std::string("ozrith: ").size()) << "the first line names it";
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << "the usage follows";
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
