// Log lines and the trace: a message never spans two lines, and every text the trace quotes comes
// back unchanged through a JSON parser.
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace Log = platform::Log;
namespace Trace = platform::Trace;

// Captures trace lines in memory and reads them back with a JSON parser. The fixture installs a
// sink that appends each emitted line to a list; the tests quote text directly, log a line, or
// remove the sink and check that nothing arrives.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trace::SetSink([this](const std::string& json) { _lines.push_back(json); });
    }
    // The sink captures this fixture by pointer and is shared by the whole process, so it must be
    // gone before the fixture is.
    void TearDown() override { Trace::SetSink(nullptr); }
    std::vector<std::string> _lines;
};

TEST_F(LogTest, QuotedTextSurvivesAJsonRoundTrip) {
    std::string every;
    // Covers the ASCII control characters, the quote and the backslash in one string. Zero is left
    // out here and has its own case below.
    for (int c = 1; c < 0x80; ++c) {
        every += static_cast<char>(c);
    }
    // The text with a nul inside passes its length, 4 + 1 + 7 = 12, because a plain literal would
    // end at the nul.
    const std::string cases[] = {
        "",
        "plain",
        "No More Valid Moves.\n\nYour Soul Now Belongs To Ozrith.",
        "quote \" and backslash \\ and tab \t and return \r",
        std::string("nul \0 inside", 12),
        "caf\xc3\xa9 \xe2\x9a\x80",
        every,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string quoted = Trace::Quote(text);
        const auto parsed = nlohmann::json::parse(quoted);
        ASSERT_TRUE(parsed.is_string());
        EXPECT_EQ(parsed.get<std::string>(), text);
        EXPECT_EQ(quoted.find('\n'), std::string::npos);
    }
}

TEST_F(LogTest, LogLineReachesTheTraceAsOneLine) {
    Log::SetQuiet(true);
    Log::Line("cannot write /x/save.dat:\nNo space left\r\non device");
    ASSERT_EQ(_lines.size(), 1u);
    const auto event = nlohmann::json::parse(_lines[0]);
    EXPECT_EQ(event["trace"], "log");
    // Each line-break character becomes one space, so "\r\n" leaves two.
    EXPECT_EQ(event["line"], "cannot write /x/save.dat: No space left  on device");
}

TEST_F(LogTest, NoSinkMeansNoTrace) {
    Trace::SetSink(nullptr);
    EXPECT_FALSE(Trace::Enabled());
    Trace::Emit("{\"trace\":\"sound\"}");  // must simply do nothing
    Log::Line("quiet");
    EXPECT_TRUE(_lines.empty());
}

}  // namespace
