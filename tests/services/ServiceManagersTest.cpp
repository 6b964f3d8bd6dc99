// The analytics, publisher and leaderboard managers over the desktop services, run by the
// engine's real frame so asynchronous answers arrive as they do in the game.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include <filesystem>
#include <fstream>

#include "platform/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/services/desktop/DeviceId.h"
#include "platform/services/desktop/EventLog.h"
#include "platform/services/desktop/LocalLeaderboard.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "services/AnalyticsManager.h"
#include "services/KestraneManager.h"
#include "services/LeaderboardManager.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"
#include "ui/LeaderboardBoard.h"

using namespace platform;
using testsupport::TempDir;
using testsupport::TraceRecorder;

namespace {

// Each case calls Install with the service options it wants, which builds the desktop services, an
// engine and the three managers over a temporary folder. Frames then moves the engine on so that
// pending answers arrive, and the results are read from the trace or from files in that folder.
class ServiceManagersTest : public ::testing::Test {
protected:
    // The data folder is always replaced by the fixture's own, whatever the options say. The data
    // path and the services are set before the engine and managers are created, so the managers do
    // not start without them.
    void Install(DesktopServiceOptions options = {}) {
        options.dataFolder = dir.Path();
        Storage::SetDataPath(dir.Path());
        Services::Install(MakeDesktopServices(options));
        engine = std::make_unique<Engine>(EngineConfig{});
        Scene::CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        Scene::CreateGameObject("KestraneManager")->AddComponent<KestraneManager>();
        Scene::CreateGameObject("LeaderboardManager")->AddComponent<LeaderboardManager>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(1.0f / 60.0f);
        }
    }
    // The engine goes first, while the services its components use are still installed.
    // ReviewFlowsLogTheirErrorsAndEnd also calls this by hand, even before anything was installed;
    // resetting an empty engine pointer does nothing.
    void TearDown() override {
        engine.reset();
        Services::Reset();
    }

    TempDir dir;
    TraceRecorder trace;
    std::unique_ptr<Engine> engine;
};

// Keeps the order of the trace and passes over lines without an "event", which record something
// other than a reported event.
std::vector<std::string> EventNames(const std::vector<nlohmann::json>& lines) {
    std::vector<std::string> names;
    for (const auto& l : lines) {
        if (l.contains("event")) {
            names.push_back(l["event"]);
        }
    }
    return names;
}

TEST_F(ServiceManagersTest, APlayThroughReportsEachGameToBothServices) {
    Install();
    Frames(2);
    AnalyticsManager& a = *AnalyticsManager::Instance;
    // Eight calls on one manager give eight analytics events but only six publisher events: the
    // high score and the special move have no publisher counterpart.
    a.RecordGameStart();
    a.RecordGameComplete(57);
    a.RecordHighScore(57);
    a.RecordRestart(57);
    a.RecordGameStart();
    a.RecordGameComplete(12);
    a.RecordGameExit(12);
    a.RecordSpecialMove(Enums::SpecialMoves::SAME_VALUE);

    const auto analytics = trace.Of("analytics");
    EXPECT_EQ(EventNames(analytics),
              (std::vector<std::string>{
                  "recordGameStart", "recordGameComplete", "recordHighScore", "recordGameRestart",
                  "recordGameStart", "recordGameComplete", "recordGameExit", "recordSpecialMove"}));
    // Filtered the same way as EventNames, so events[i] holds the parameters of the i-th name
    // above.
    std::vector<nlohmann::json> events;
    for (const auto& l : analytics) {
        if (l.contains("event")) {
            events.push_back(l["params"]);
        }
    }
    // A restart keeps the attempt's number; the next start counts on.
    EXPECT_EQ(events[0]["attemptNum"], 1);
    EXPECT_EQ(events[1]["userScore"], 57);
    EXPECT_EQ(events[2], (nlohmann::json{{"userHighScore", 57}}));
    EXPECT_EQ(events[3]["attemptNum"], 1);
    EXPECT_EQ(events[4]["attemptNum"], 2);
    EXPECT_EQ(events[6]["userScore"], 12);
    EXPECT_EQ(events[7], (nlohmann::json{{"specialMove", "SAME_VALUE"}}));

    const auto publisher = trace.Of("publisher");
    EXPECT_EQ(EventNames(publisher),
              (std::vector<std::string>{"LevelStart", "LevelComplete", "LevelRestart", "LevelStart",
                                        "LevelComplete", "LevelAbandoned"}));
    std::vector<std::string> strings;
    // The publisher's parameters are one joined string rather than a JSON object, hence the
    // conversion to std::string.
    for (const auto& l : publisher) {
        if (l.contains("event")) {
            strings.push_back(l["params"]);
        }
    }
    // TimeInApp depends on how long the run has taken, so only the text before and after its value
    // is compared.
    EXPECT_TRUE(strings[1].starts_with("levelNum=1;TimeInApp=")) << strings[1];
    EXPECT_TRUE(strings[1].ends_with(";attemptNum=1;score=57;")) << strings[1];
    EXPECT_TRUE(strings[3].ends_with(";attemptNum=2;")) << strings[3];
    // The last event is LevelAbandoned: its text has no userScore, although RecordGameExit was
    // given 12.
    EXPECT_EQ(strings[5].find("userScore"), std::string::npos);

    // The desktop stand-in keeps them as JSON lines in the data folder.
    std::ifstream log(dir.File("analytics.log"));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    // Both services write to the same log: 8 analytics events and 6 publisher events.
    EXPECT_EQ(lines, 14);
}

TEST(KestraneManagerTest, StringifyParamsJoinsKeyValuePairs) {
    struct Case {
        Params params;
        std::string expected;
    };
    // Every pair ends in a semicolon, the last one too, and an empty list gives an empty string.
    // Pairs stay in the order given, not sorted by key, and a float is written short: 0.1f becomes
    // 0.1, without the extra digits of its binary value.
    const Case cases[] = {
        {{}, ""},
        {{{"levelNum", 1}}, "levelNum=1;"},
        {{{"levelNum", 1}, {"TimeInApp", 12.5f}, {"attemptNum", 2}, {"score", 57}},
         "levelNum=1;TimeInApp=12.5;attemptNum=2;score=57;"},
        {{{"TimeInApp", 0.1f}, {"name", std::string("x")}}, "TimeInApp=0.1;name=x;"},
        {{{"score", -3}}, "score=-3;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestraneManager::StringifyParams(c.params), c.expected);
    }
}

TEST_F(ServiceManagersTest, AConsentCheckFailureIsLoggedAndEventsStillGo) {
    Install({.analyticsFailure = "ConsentCheckFailed"});
    Frames(3);
    const auto log = trace.LogLines();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Unable to initialize Analytics: ConsentCheckFailed"),
        log.end());
    // The failed consent check is only logged; an event recorded afterwards must still reach the
    // trace.
    AnalyticsManager::Instance->RecordGameStart();
    EXPECT_EQ(EventNames(trace.Of("analytics")), std::vector<std::string>{"recordGameStart"});
}

TEST_F(ServiceManagersTest, ASecondCopyRemovesItselfAndStartsNothing) {
    Install();
    Frames(1);
    KestraneManager* first = KestraneManager::Instance;
    // Taken after the first managers have started, so any line the second KestraneManager adds
    // during its frames would change the count.
    const size_t publisherLines = trace.Of("publisher").size();
    Scene::CreateGameObject("KestraneManager")->AddComponent<KestraneManager>();
    Scene::CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
    Frames(2);
    EXPECT_EQ(KestraneManager::Instance, first);
    EXPECT_EQ(trace.Of("publisher").size(), publisherLines);
    // Both flags are asked of the class, not of an object, and must still be true after the second
    // copy has gone.
    EXPECT_TRUE(KestraneManager::AttributionStarted());
    EXPECT_TRUE(KestraneManager::AdMediationInitialized());
}

TEST_F(ServiceManagersTest, WithoutSignInScoresAndTheScreenAreDropped) {
    Install({.signIn = false});
    Frames(3);
    LeaderboardManager& l = *LeaderboardManager::Instance;
    EXPECT_FALSE(l.IsAuthenticated());
    // Neither call may leave anything behind: the trace may hold only the sign-in attempt, and the
    // score must not reach the disk, where a later launch would find it.
    l.SubmitScore(99);
    l.ShowLeaderboard();
    Frames(2);
    for (const auto& line : trace.Of("leaderboard")) {
        EXPECT_EQ(line["op"], "signIn");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("leaderboard.dat")));
}

TEST_F(ServiceManagersTest, SignedInScoresReachTheLocalTopTen) {
    Install();
    Frames(3);
    LeaderboardManager& l = *LeaderboardManager::Instance;
    ASSERT_TRUE(l.IsAuthenticated());
    l.SubmitScore(40);
    l.SubmitScore(75);
    Frames(2);
    // A new LocalLeaderboard reads the file itself, so this checks what was saved and not what the
    // manager holds in memory. The lower score was sent first, so the order shows the sorting.
    const auto entries = LocalLeaderboard(dir.File("leaderboard.dat")).Load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].score, 75);
    EXPECT_EQ(entries[1].score, 40);
}

TEST_F(ServiceManagersTest, ReviewFlowsLogTheirErrorsAndEnd) {
    struct Case {
        std::string requestError, launchError, expectedLog;
        int launches;
    };
    // A failed request ends the flow before any launch, hence 0. A failed launch was still
    // attempted, so it counts as 1.
    const Case cases[] = {
        {"", "", "", 1},
        {"NetworkError", "", "Google Play Review Request Failed: NetworkError", 0},
        {"", "PlayStoreNotFound", "Google Play Review Launch Failed: PlayStoreNotFound", 1},
    };
    for (const Case& c : cases) {
        // Each round needs services with other options, so the previous engine and services are
        // taken down and the trace is emptied; otherwise the last round's launches and log lines
        // would be counted again.
        TearDown();
        trace.lines.clear();
        Install({.reviewRequestError = c.requestError, .reviewLaunchError = c.launchError});
        Frames(1);
        LeaderboardManager::Instance->RequestStoreReview();
        // The request and the launch are answered on later frames, so the flow needs several to
        // reach its end.
        Frames(6);
        // A review must leave the pending list when it fails as well as when it succeeds.
        EXPECT_EQ(LeaderboardManager::Instance->PendingReviews(), 0u);
        int launches = 0;
        for (const auto& r : trace.Of("review")) {
            launches += r["op"] == "launch";
        }
        EXPECT_EQ(launches, c.launches);
        const auto log = trace.LogLines();
        const bool logged = std::any_of(log.begin(), log.end(), [](const std::string& s) {
            return s.starts_with("Google Play Review");
        });
        // Without an expected message, no line starting with "Google Play Review" may appear at
        // all; with one, the exact text is looked up below.
        EXPECT_EQ(logged, !c.expectedLog.empty());
        if (!c.expectedLog.empty()) {
            EXPECT_NE(std::find(log.begin(), log.end(), c.expectedLog), log.end());
        }
    }
}

TEST(LocalLeaderboardTest, KeepsTheTenBestAndSetsADamagedFileAsideBeforeRewritingIt) {
    TempDir dir;
    const std::string path = dir.File("leaderboard.dat");
    // Two of the five lines are good, 30 and 10. The text without a score, the negative score and
    // the line whose date is not a date are the three damaged ones.
    const std::string damaged =
        "30\t2026-01-01T00:00:00Z\nnot a line\n-5\t2026-01-01T00:00:00Z\n"
        "20\t<script>\n10\t2026-01-02T00:00:00Z\n";
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the board reads it.
    std::ofstream(path) << damaged;
    TraceRecorder trace;
    LocalLeaderboard board(path);
    auto entries = board.Load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].score, 30);
    // Adds 5, 10, up to 60 to the 30 and 10 already there, 14 scores in all. The best ten are 60,
    // 55, 50, 45, 40, 35, 30, 30, 25 and 20, so the last one kept is 20.
    for (int score = 1; score <= 12; ++score) {
        ASSERT_TRUE(board.Submit(score * 5, "2026-12-23T00:00:00Z"));
    }
    entries = board.Load();
    ASSERT_EQ(entries.size(), LocalLeaderboard::MAX_ENTRIES);
    EXPECT_EQ(entries.front().score, 60);
    EXPECT_EQ(entries.back().score, 20);
    // The damaged file was kept as it was, once.
    const auto kept = Storage::ReadFile(path + ".corrupt");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::string(kept->begin(), kept->end()), damaged);
    // The whole log is compared, so two loads and twelve submissions together may give this
    // message only once.
    EXPECT_EQ(trace.LogLines(),
              std::vector<std::string>{"leaderboard.dat is damaged (3 damaged lines); kept as "
                                       "leaderboard.dat.corrupt, going on with the 2 scores it "
                                       "still held"});
}

TEST(LocalLeaderboardTest, AnUnreadableFileIsNeverRewrittenWithASingleEntry) {
    TempDir dir;
    const std::string path = dir.File("leaderboard.dat");
    std::ofstream(path) << "90\t2026-01-01T00:00:00Z\n";
    TraceRecorder trace;
    LocalLeaderboard board(path);
    // Makes a single read fail. If Submit took that for an empty board, it would write a file
    // holding only the new 10 and lose the 90.
    Storage::testing::FailNextRead(EIO);
    EXPECT_FALSE(board.Submit(10, "2026-12-23T00:00:00Z"));
    // The injected failure is used up by now, so this refusal comes from the board remembering the
    // first one.
    EXPECT_FALSE(board.Submit(20, "2026-12-23T00:00:00Z")) << "not for the rest of the launch";
    const auto bytes = Storage::ReadFile(path);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "90\t2026-01-01T00:00:00Z\n");
    EXPECT_EQ(trace.LogLines(), std::vector<std::string>{
                                    "leaderboard.dat cannot be read (Input/output error); left as "
                                    "it is, scores are not kept during this launch"});
    // A pipe in its place is refused without waiting for a writer.
    std::filesystem::remove(path);
    // Opening a pipe for reading normally blocks until something opens it for writing, so a plain
    // open would hang the test here. New boards are used below because `board` already refuses to
    // write.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(LocalLeaderboard(path).Load().empty());
    EXPECT_FALSE(LocalLeaderboard(path).Submit(10, "2026-12-23T00:00:00Z"));
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(EventLogTest, RollsOverAtItsBoundKeepingOneOlderFile) {
    TempDir dir;
    EventLog log(dir.File("analytics.log"));
    // 1010 characters, or 1011 bytes if each line ends in a newline; 2500 of them come to about
    // 2.5 million bytes.
    const std::string line = "{\"pad\":\"" + std::string(1000, 'x') + "\"}";
    for (int i = 0; i < 2500; ++i) {
        log.Append(line);
    }
    namespace fs = std::filesystem;
    EXPECT_LE(fs::file_size(dir.File("analytics.log")), EventLog::MAX_BYTES);
    // file_size throws when the file does not exist, so this also checks that the log did roll
    // over.
    EXPECT_LE(fs::file_size(dir.File("analytics.log.1")), EventLog::MAX_BYTES);
    EXPECT_FALSE(fs::exists(dir.File("analytics.log.2")));
}

// Where saves wait for a task after the frame, a frame's lines wait with them and go in one write;
// the page going away (a flush) writes what is left.
TEST(EventLogTest, DeferredLinesWaitForTheSavesRunAndGoTogether) {
    TempDir dir;
    // Static so that the lambda can count without a capture. It is set to zero again because a
    // static keeps its value when the test is repeated in one process.
    static int asked = 0;
    asked = 0;
    // The mode is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    const SaveWriter::Mode mode = SaveWriter::CurrentMode();
    SaveWriter::SetDeferred([] { ++asked; });
    const std::string path = dir.File("analytics.log");
    const auto log = std::make_shared<EventLog>(path);
    // Gives "(none)" when there is no file, so a log not written yet differs from an empty one.
    const auto text = [&path] {
        const auto bytes = Storage::ReadFile(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
    };
    log->Append("{\"event\":1}");
    log->Append("{\"event\":2}");
    // Two lines in the same wait ask for one run only. Once that run is done, the next line has to
    // ask again, which brings the count to 2.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text(), "(none)");
    SaveWriter::RunDeferred();
    EXPECT_EQ(text(), "{\"event\":1}\n{\"event\":2}\n");
    log->Append("{\"event\":3}");
    EXPECT_EQ(asked, 2);
    SaveWriter::Flush();
    EXPECT_EQ(text(), "{\"event\":1}\n{\"event\":2}\n{\"event\":3}\n");
    SaveWriter::SetMode(mode);
}

TEST(EventLogTest, AFailedLineLeavesNoTraceAndIsToldOnce) {
    TempDir dir;
    TraceRecorder trace;
    const std::string path = dir.File("analytics.log");
    EventLog log(path);
    log.Append("{\"event\":1}");
    // Five bytes, {"eve, get through before the failure. They must be taken out again, or the next
    // line would be joined to a broken one.
    Storage::testing::FailNextWriteAfter(5);  // the disk fills part way through the line
    log.Append("{\"event\":2}");
    EXPECT_EQ(Storage::ReadFile(path),
              (std::vector<uint8_t>{'{', '"', 'e', 'v', 'e', 'n', 't', '"', ':', '1', '}', '\n'}));
    // A link planted at the log's name is never followed; the warning is not repeated.
    const std::string victim = dir.File("victim");
    std::ofstream(victim) << "precious";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(victim, path);
    log.Append("{\"event\":3}");
    log.Append("{\"event\":4}");
    const auto kept = Storage::ReadFile(victim);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), "precious");
    const auto lines = trace.LogLines();
    // Three appends fail, for events 2, 3 and 4, but only the first is told, so the message gives
    // the full disk as its reason and not the link.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "event log: cannot write " + path +
                            ": No space left on device; events are not kept until it can be "
                            "written");
}

TEST(EventLogTest, TheEventTimeIsTheUtcSecondAsTheCLibraryWritesIt) {
    // The clock may tick between the readings: the text is one of the two seconds around it.
    const auto iso = [](std::time_t t) {
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return std::string(buf);
    };
    const std::string before = iso(std::time(nullptr));
    const std::string text = NowIso8601();
    const std::string after = iso(std::time(nullptr));
    EXPECT_TRUE(text == before || text == after) << text;
    // Ten characters of date, the T, eight of time and the Z.
    EXPECT_EQ(text.size(), 20u);
}

TEST(DeviceIdTest, IsKeptAcrossLaunchesAndNeverWaitsOnWhatIsInItsPlace) {
    TempDir dir;
    const std::string id = LoadDeviceId(dir.Path());
    EXPECT_EQ(id.size(), 32u);
    // The same id a second time means that the first call stored it in the folder.
    EXPECT_EQ(LoadDeviceId(dir.Path()), id);
    std::filesystem::remove(dir.File("device.id"));
    ASSERT_EQ(::mkfifo(dir.File("device.id").c_str(), 0600), 0);
    // Started only now, so the single line expected below comes from the load that met the pipe.
    TraceRecorder trace;
    // With a pipe in the file's place, the call must still return a full-length id without
    // blocking, and it must not replace the pipe with a file.
    EXPECT_EQ(LoadDeviceId(dir.Path()).size(), 32u);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("device.id"))) << "left as it is";
    ASSERT_EQ(trace.LogLines().size(), 1u);
    EXPECT_TRUE(trace.LogLines()[0].starts_with("device.id cannot be read (it is a named pipe)"));
}

}  // namespace

namespace {

TEST_F(ServiceManagersTest, TheDesktopBoardHandsTheGameItsRankedTopTenLater) {
    Install();
    Frames(3);
    ASSERT_FALSE(Services::GamesHasLeaderboardScreen());
    LeaderboardManager::Instance->SubmitScore(20);
    LeaderboardManager::Instance->SubmitScore(64);
    Frames(2);
    GamesServiceBoard board("board");
    // The callback writes to these by reference on a later frame, so they have to outlive the
    // frames run below.
    std::vector<LeaderboardRow> rows;
    bool answered = false;
    board.Load([&](std::vector<LeaderboardRow> r) {
        rows = std::move(r);
        answered = true;
    });
    EXPECT_FALSE(answered);  // as a real service, on a later frame
    Frames(2);
    ASSERT_TRUE(answered);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rank, 1);
    EXPECT_EQ(rows[0].score, 64);
    EXPECT_EQ(rows[1].rank, 2);
    EXPECT_EQ(rows[1].score, 20);
}

TEST(LeaderboardDayTest, ShowsADayAndLeavesAnythingElseAsItIs) {
    // Only the date part is used and the day loses its leading zero, so 05 becomes 5. A month of
    // 13, a text too short for a date and an empty one come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-24T18:03:00Z", "24 Dec 2026"},
        {"2026-01-05", "5 Jan 2026"},
        {"2026-13-05", "2026-13-05"},
        {"2026-1", "2026-1"},
        {"", ""},
    };
    for (const auto& [iso, day] : cases) {
        EXPECT_EQ(LeaderboardDay(iso), day) << iso;
    }
}

}  // namespace
