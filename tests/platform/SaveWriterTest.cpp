// The background writer: the frame only queues, each file keeps only its latest change, a flush
// lands everything and reports failures on the calling thread, and a kill loses only what was
// still queued, never leaving a torn or temporary file.
#include "platform/storage/SaveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage/Storage.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"

namespace {

namespace fs = std::filesystem;
namespace Writer = platform::SaveWriter;
namespace Storage = platform::Storage;
using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string TextOf(const std::string& path) {
    const auto bytes = Storage::ReadFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SaveWriterTest : public ::testing::Test {
protected:
    void SetUp() override { Writer::SetMode(Writer::Mode::BACKGROUND); }
    void TearDown() override {
        Writer::testing::Hold(false);
        Writer::SetMode(Writer::Mode::INLINE);
    }
    std::string File(const std::string& name) const { return _dir.File(name); }

    testsupport::TempDir _dir;
    testsupport::TraceRecorder _trace;
};

TEST_F(SaveWriterTest, EachFileKeepsOnlyItsLatestChangeAndAFlushLandsThemAll) {
    std::ofstream(File("c.dat")) << "to go";
    Writer::testing::Hold(true);
    const uint64_t before = Writer::testing::Completed();
    Writer::Replace(File("a.dat"), BytesOf("1"));
    Writer::Replace(File("a.dat"), BytesOf("2"));
    Writer::Replace(File("b.dat"), BytesOf("x"));
    Writer::Replace(File("a.dat"), BytesOf("3"));
    Writer::Delete(File("c.dat"));
    // Queued only: nothing has touched the disk yet.
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"c.dat"});
    Writer::testing::Hold(false);
    Writer::Flush();
    EXPECT_EQ(TextOf(File("a.dat")), "3");
    EXPECT_EQ(TextOf(File("b.dat")), "x");
    EXPECT_FALSE(fs::exists(File("c.dat")));
    EXPECT_EQ(Writer::testing::Completed() - before, 3u) << "one change per file";
    EXPECT_EQ(Listing(_dir.Path()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST_F(SaveWriterTest, ARemovalAndAReplaceOfOneFileLandInTheOrderMade) {
    const std::string path = File("session.dat");
    Writer::Replace(path, BytesOf("game"));
    Writer::Delete(path);
    Writer::Flush();
    EXPECT_FALSE(fs::exists(path)) << "a game ended after its last write stays ended";
    Writer::Delete(path);
    Writer::Replace(path, BytesOf("next game"));
    Writer::Flush();
    EXPECT_EQ(TextOf(path), "next game");
    EXPECT_TRUE(_trace.LogLines().empty()) << "removing what is not there is no failure";
}

TEST_F(SaveWriterTest, AKillLosesOnlyTheQueuedChangesAndNeverTearsAFile) {
    const std::string path = File("session.dat");
    Writer::Replace(path, BytesOf("last completed write"));
    Writer::Flush();
    Writer::testing::Hold(true);
    Writer::Replace(path, BytesOf("still queued"));
    Writer::testing::Kill();
    Writer::testing::Hold(false);
    Writer::Flush();
    EXPECT_EQ(TextOf(path), "last completed write");
    // Killed part way through writing the temporary file: the old file stays whole.
    Storage::testing::FailNextWriteAfter(4);
    Writer::Replace(path, BytesOf("torn if it were written in place"));
    EXPECT_TRUE(_trace.LogLines().empty()) << "failures are told on the main thread";
    Writer::Flush();
    EXPECT_EQ(TextOf(path), "last completed write");
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"session.dat"});
    ASSERT_EQ(_trace.LogLines().size(), 1u);
    EXPECT_EQ(_trace.LogLines()[0], "cannot write " + path + ": No space left on device");
}

TEST_F(SaveWriterTest, WithoutAThreadEveryChangeLandsBeforeTheCallReturns) {
    Writer::SetMode(Writer::Mode::INLINE);
    const std::string path = File("save.dat");
    Writer::Replace(path, BytesOf("settings"));
    EXPECT_EQ(TextOf(path), "settings");
    Writer::Delete(path);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
