// The desktop games service against a real leaderboard service over loopback: first contact,
// a finished game on the shared board with the player's rank, and a game played offline that
// waits in the data folder across a restart and is counted once when the service is back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "game/Daily.h"
#include "platform/core/MainThread.h"
#include "platform/services/desktop/RemoteLeaderboard.h"
#include "platform/storage/Storage.h"
#include "server/Games.h"
#include "support/LeaderboardService.h"
#include "support/TempDir.h"

namespace {

// Runs the main thread's due work until `done`, for at most ten seconds.
bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        platform::MainThread::RunDue();
        std::this_thread::yield();
    }
    return true;
}

using Service = testsupport::LeaderboardService;

class RemoteLeaderboardTest : public testing::Test {
protected:
    void TearDown() override { platform::MainThread::Clear(); }

    std::shared_ptr<platform::GamesService> Client(int port) {
        return platform::MakeRemoteLeaderboard({.url = "http://127.0.0.1:" + std::to_string(port),
                                                .dataFolder = data.Path(),
                                                .deviceId = std::string(31, '0') + "7",
                                                .name = "Player 0000"});
    }
    bool SignIn(platform::GamesService& games) {
        bool answered = false;
        games.SignIn([&](bool ok, const std::string&) { answered = ok; });
        return RunUntil([&] { return answered; });
    }
    std::string Outbox() const {
        const auto read = platform::Storage::Read(data.File("leaderboard.outbox"), 1 << 20);
        return std::string(read.Bytes.begin(), read.Bytes.end());
    }

    testsupport::TempDir data;
    testsupport::TempDir db;
};

TEST_F(RemoteLeaderboardTest, AFinishedGameIsOnTheSharedBoardWithThePlayersRank) {
    Service service(db.File("boards.db"), 0);
    const auto games = Client(service.Port);
    ASSERT_TRUE(SignIn(*games));
    EXPECT_TRUE(games->IsSignedIn());
    EXPECT_FALSE(games->HasLeaderboardScreen());

    const servertest::Played game = servertest::PlayGame(11);
    games->SubmitRecord(game.Text());
    ASSERT_TRUE(RunUntil([&] { return service.Top().size() == 1 && Outbox().empty(); }));
    EXPECT_EQ(service.Top()[0].score, game.score);
    EXPECT_EQ(service.Top()[0].name, "Player 0000");

    std::vector<platform::LeaderboardEntry> entries;
    bool loaded = false;
    games->LoadScores("", [&](std::vector<platform::LeaderboardEntry> e) {
        entries = std::move(e);
        loaded = true;
    });
    ASSERT_TRUE(RunUntil([&] { return loaded; }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].score, game.score);
    EXPECT_EQ(entries[0].rank, 1);
    EXPECT_TRUE(entries[0].isPlayer);
    EXPECT_EQ(entries[0].recordId, service.Top()[0].recordId);

    // The entry's record, to watch; none for an id the service does not have.
    const struct {
        std::string id;
        std::optional<std::string> text;
    } records[] = {{entries[0].recordId, game.Text()}, {std::string(32, 'f'), std::nullopt}};
    for (const auto& r : records) {
        std::optional<std::string> text = "unanswered";
        games->LoadRecord(r.id, [&](std::optional<std::string> t) { text = std::move(t); });
        ASSERT_TRUE(RunUntil([&] { return text != "unanswered"; }));
        EXPECT_EQ(text, r.text) << r.id;
    }

    // The day's own board holds only the day's game.
    EXPECT_TRUE(games->HasDailyBoard());
    const servertest::Played daily =
        servertest::PlayGame(Daily::Seed(Daily::DayNumber(1'800'000'000)));
    games->SubmitRecord(daily.Text());
    loaded = false;
    games->LoadScores(platform::Services::DAILY_BOARD,
                      [&](std::vector<platform::LeaderboardEntry> e) {
                          entries = std::move(e);
                          loaded = true;
                      });
    ASSERT_TRUE(RunUntil([&] { return loaded; }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].score, daily.score);
}

TEST_F(RemoteLeaderboardTest, AGamePlayedOfflineWaitsAndIsCountedOnceWhenTheServiceIsBack) {
    // A port that nothing listens on now: take one, then let it go.
    int port = 0;
    {
        Service probe(db.File("probe.db"), 0);
        port = probe.Port;
    }
    const servertest::Played game = servertest::PlayGame(12);
    {
        const auto offline = Client(port);
        ASSERT_TRUE(SignIn(*offline));  // signed in all the same: games wait for the service
        offline->SubmitRecord(game.Text());
        ASSERT_TRUE(RunUntil([&] { return !Outbox().empty(); }));
    }
    EXPECT_EQ(Outbox(), game.Text() + "\n");  // kept across the restart

    Service service(db.File("boards.db"), port);
    ASSERT_EQ(service.Port, port);
    const auto online = Client(port);
    ASSERT_TRUE(SignIn(*online));
    ASSERT_TRUE(RunUntil([&] { return Outbox().empty() && service.Top().size() == 1; }));
    // Sent again, as after a crash between the answer and the outbox's update: counted once.
    online->SubmitRecord(game.Text());
    ASSERT_TRUE(RunUntil([&] { return Outbox().empty(); }));
    ASSERT_EQ(service.Top().size(), 1u);
    EXPECT_EQ(service.Top()[0].score, game.score);
}

}  // namespace
