// The background writer: the frame only queues, each file keeps only its latest change, a flush
// lands everything and reports failures on the calling thread, and a kill loses only what was
// still queued, never leaving a torn or temporary file.
#include "platform/storage/SaveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The threads this process runs now.
size_t Threads() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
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

// What the folder holds after each change that lands: what a kill at that moment would leave.
std::vector<std::string> g_states;
std::string g_folder;
void RecordState() {
    const auto text = [](const std::string& name) {
        const auto bytes = Storage::ReadFile(g_folder + "/" + name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "-";
    };
    g_states.push_back(text("save.dat") + " " + text("session.dat"));
}

// Changes land in the order of their latest version, and a removal is never overtaken by a
// change queued before it: a kill between any two leaves a folder the game can go on from.
TEST_F(SaveWriterTest, ChangesLandInTheOrderOfTheirLatestVersionAndNeverOvertakeARemoval) {
    struct Case {
        const char* what;
        std::function<void()> queue;
        std::vector<std::string> states;
    };
    const auto save = [&](const char* text) { Writer::Replace(File("save.dat"), BytesOf(text)); };
    const auto session = [&](const char* text) {
        Writer::Replace(File("session.dat"), BytesOf(text));
    };
    const auto end = [&] { Writer::Delete(File("session.dat")); };
    const Case cases[] = {
        // A move stored, then game over: the best score lands before the game goes.
        {"game over behind a busy writer",
         [&] {
             session("game");
             save("best");
             end();
         },
         {"best old game", "best -"}},
        {"a setting changed after game over",
         [&] {
             session("game");
             save("best");
             end();
             save("best, muted");
         },
         {"best old game", "best -", "best, muted -"}},
        {"a file written again goes to the back",
         [&] {
             save("1");
             session("game");
             save("2");
         },
         {"- game", "2 game"}},
    };
    g_folder = _dir.Path();
    Storage::SetOnChange(&RecordState);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(File("save.dat"));
        std::ofstream(File("session.dat")) << "old game";
        Writer::testing::Hold(true);
        c.queue();
        g_states.clear();
        Writer::testing::Hold(false);
        Writer::Flush();
        EXPECT_EQ(g_states, c.states);
    }
    Storage::SetOnChange(nullptr);
}

// On a full disk nothing that was there is lost, the stored game is not removed while the score
// it holds could not be written, and each failure is told once, with one more line when it heals.
TEST_F(SaveWriterTest, OnAFullDiskARemovalWaitsAndEachFailureIsToldOnce) {
    const std::string save = File("save.dat"), session = File("session.dat");
    std::ofstream(save) << "old best";
    std::ofstream(session) << "game";
    Storage::testing::SetDiskFull(true);
    for (int i = 0; i < 20; ++i) {
        Writer::Replace(save, BytesOf("new best"));
        Writer::Delete(session);
        Writer::Flush();
    }
    Storage::testing::SetDiskFull(false);
    EXPECT_EQ(TextOf(save), "old best");
    EXPECT_EQ(TextOf(session), "game");
    EXPECT_EQ(_trace.LogLines(),
              (std::vector<std::string>{"cannot write " + save + ": No space left on device",
                                        "kept " + session + " until save.dat can be written"}));
    Writer::Replace(save, BytesOf("new best"));
    Writer::Delete(session);
    Writer::Flush();
    EXPECT_EQ(TextOf(save), "new best");
    EXPECT_FALSE(fs::exists(session));
    ASSERT_EQ(_trace.LogLines().size(), 4u);
    EXPECT_EQ(_trace.LogLines()[2], "save.dat is saved again");
    EXPECT_EQ(_trace.LogLines()[3], "session.dat is saved again");
    // A folder that cannot be synced is no landed change either.
    std::ofstream(session) << "next game";
    Storage::testing::FailNextFolderSync(EIO);
    Writer::Replace(save, BytesOf("newer best"));
    Writer::Delete(session);
    Writer::Flush();
    EXPECT_EQ(TextOf(session), "next game");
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

// The browser's way: a frame's changes wait for one run in a task after the frame, and a flush
// (the page going away) lands them without waiting for it.
TEST_F(SaveWriterTest, DeferredChangesWaitForOneRunAndAFlushLandsThemAtOnce) {
    static int asked = 0;
    asked = 0;
    Writer::SetDeferred([] { ++asked; });
    const std::string save = File("save.dat");
    const std::string session = File("session.dat");
    const uint64_t before = Writer::testing::Completed();
    Writer::Replace(save, BytesOf("one"));
    Writer::Replace(save, BytesOf("two"));
    Writer::Replace(session, BytesOf("game"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(save));
    Writer::RunDeferred();
    EXPECT_EQ(TextOf(save), "two");
    EXPECT_EQ(TextOf(session), "game");
    EXPECT_EQ(Writer::testing::Completed() - before, 2u);

    Writer::Delete(session);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(fs::exists(session));
    Writer::Flush();
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"save.dat"});
    Writer::RunDeferred();  // the run asked for comes after the flush and finds nothing to do
    EXPECT_EQ(TextOf(save), "two");
    EXPECT_EQ(asked, 2);
}

// No one task does all of a frame's saving: a run does one piece of work (a log's lines, a kept
// game) or lands the changes, and the changes a run of work left land in the next run, before any
// further work.
TEST_F(SaveWriterTest, DeferredRunsTakeOnePieceOfWorkOrTheChangesInTurn) {
    static int asked = 0;
    asked = 0;
    Writer::SetDeferred([] { ++asked; });
    const std::string kept = File("records.dat");
    const std::string session = File("session.dat");
    std::vector<std::string> done;
    Writer::WhenWriting([&] {
        done.push_back("keep");
        Writer::Replace(kept, BytesOf("kept"));
    });
    Writer::Replace(session, BytesOf("game"));
    Writer::WhenWriting([&] { done.push_back("log"); });
    EXPECT_EQ(asked, 1);

    Writer::RunDeferred();
    EXPECT_EQ(done, std::vector<std::string>{"keep"});
    EXPECT_FALSE(fs::exists(session));
    EXPECT_EQ(asked, 2) << "what is left asks for a run of its own";
    Writer::RunDeferred();
    EXPECT_EQ(done, std::vector<std::string>{"keep"}) << "the changes go before further work";
    EXPECT_EQ(TextOf(kept), "kept");
    EXPECT_EQ(TextOf(session), "game");
    EXPECT_EQ(asked, 3);
    Writer::RunDeferred();
    EXPECT_EQ(done, (std::vector<std::string>{"keep", "log"}));
    EXPECT_EQ(asked, 3) << "nothing is left to ask for";

    // A flush does all of it at once.
    Writer::WhenWriting([&] {
        done.push_back("keep again");
        Writer::Replace(kept, BytesOf("kept again"));
    });
    Writer::WhenWriting([&] { done.push_back("log again"); });
    Writer::Flush();
    EXPECT_EQ(done.size(), 4u);
    EXPECT_EQ(TextOf(kept), "kept again");
}

TEST_F(SaveWriterTest, WithoutAThreadEveryChangeLandsBeforeTheCallReturns) {
    Writer::SetMode(Writer::Mode::INLINE);
    const std::string path = File("save.dat");
    Writer::Replace(path, BytesOf("settings"));
    EXPECT_EQ(TextOf(path), "settings");
    Writer::Delete(path);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SaveWriterTest, AWriterStartedAheadTakesTheFirstChangeWithoutANewThread) {
    Writer::Start();
    const size_t started = Threads();
    Writer::Start();
    const std::string path = File("session.dat");
    Writer::Replace(path, BytesOf("first move"));
    Writer::Flush();
    EXPECT_EQ(TextOf(path), "first move");
    EXPECT_EQ(Threads(), started) << "the first change of a game starts no thread on its frame";

    // Without a thread to start, nothing starts and changes still land at once.
    Writer::SetMode(Writer::Mode::INLINE);
    Writer::Start();
    Writer::Replace(path, BytesOf("second move"));
    EXPECT_EQ(TextOf(path), "second move");
}

}  // namespace
