// The same table of cases on both stores: players and tokens, boards and their ranks, the same
// game counted once, records kept byte for byte, request counts shared between processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "tests/server/Backends.h"

namespace {

using server::BoardEntry;
using server::Player;
using server::Store;
using server::Submission;
using server::SubmitOutcome;

// Each case gets its own Backend, picked by the parameter string, and one Store opened on it; the
// static helpers then build players, games and ids from small numbers, so a case can work out any
// expected value again. Cases about several processes open a second Store on the same Backend, and
// what the two agree on has to come from the storage they share.
class StoreTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        _backend = std::make_unique<servertest::Backend>(GetParam());
        // A fatal failure in SetUp makes googletest skip the test body, so no case runs with
        // `store` still null.
        if (!_backend->Error().empty()) {
            GTEST_FAIL() << "no PostgreSQL server: " << _backend->Error();
        }
        store = _backend->Open();
    }

    // Player i: device, public id and name made from the number.
    static Player PlayerOf(int i) {
        // One more than the 32 hex digits, for the terminating zero. Printing i + 1 keeps player 0
        // from having an id of zeros only: its ids end in 1, player 9's in a.
        char device[33];
        std::snprintf(device, sizeof device, "%032x", i + 1);
        char publicId[17];
        std::snprintf(publicId, sizeof publicId, "%016x", i + 1);
        return Player{.device = device,
                      .publicId = publicId,
                      .name = "Player " + std::to_string(i),
                      .tokenHash = std::string(64, 'a')};
    }
    // Only describes a game; the cases create its player first. Everything but the score follows
    // from the arguments: 40 points give 21 moves, and equal arguments give an equal submission,
    // as the duplicate cases need. `at` is the same for every game, so it cannot tell which of two
    // tied games came first.
    static Submission Game(int player, int score, const std::string& id,
                           std::vector<std::string> boards = {"all"}) {
        return Submission{.recordId = id,
                          .device = PlayerOf(player).device,
                          .score = score,
                          .moves = score / 2 + 1,
                          .rulesVersion = 1,
                          .boards = std::move(boards),
                          .bytes = "record " + id,
                          .at = 1'800'000'000};
    }
    // The number is written in hexadecimal, so Id(100) ends in 64.
    static std::string Id(int n) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", n);
        return id;
    }

    std::unique_ptr<servertest::Backend> _backend;
    // Declared after `_backend`, so it is destroyed first and the store never outlives the backend
    // it was opened on.
    std::unique_ptr<Store> store;
};

TEST_P(StoreTest, FirstContactMakesAPlayerOnceAndKeepsItsToken) {
    Player first = PlayerOf(1);
    EXPECT_TRUE(store->CreatePlayer(first));
    Player again = first;
    // The second attempt has the same device but another token hash and name, so an overwrite
    // would show in the comparisons below.
    again.tokenHash = std::string(64, 'b');
    again.name = "Thief";
    EXPECT_FALSE(store->CreatePlayer(again));
    const auto found = store->FindPlayer(first.device);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tokenHash, first.tokenHash);
    EXPECT_EQ(found->name, first.name);
    EXPECT_EQ(found->publicId, first.publicId);

    EXPECT_TRUE(store->RenamePlayer(first.device, "Renamed"));
    EXPECT_EQ(store->FindPlayer(first.device)->name, "Renamed");
    // Renaming an unknown device reports false, and the next line checks that it did not create
    // the player either.
    EXPECT_FALSE(store->RenamePlayer(PlayerOf(9).device, "Nobody"));
    EXPECT_FALSE(store->FindPlayer(PlayerOf(9).device));
}

TEST_P(StoreTest, BoardsRankEachPlayersBestWithSharedRanksForTies) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(store->CreatePlayer(PlayerOf(i)));
    }
    // Player 1 and 3 tie at 50; 1 came first. Player 2's later, lower game leaves its best.
    EXPECT_EQ(store->Submit(Game(0, 30, Id(1))), SubmitOutcome::STORED);
    EXPECT_EQ(store->Submit(Game(1, 50, Id(2))), SubmitOutcome::STORED);
    EXPECT_EQ(store->Submit(Game(2, 70, Id(3))), SubmitOutcome::STORED);
    EXPECT_EQ(store->Submit(Game(3, 50, Id(4))), SubmitOutcome::STORED);
    EXPECT_EQ(store->Submit(Game(2, 10, Id(5))), SubmitOutcome::STORED);
    // 40 beats player 0's earlier 30, so the board must switch to this game's record, Id(6), as
    // well as its score.
    EXPECT_EQ(store->Submit(Game(0, 40, Id(6))), SubmitOutcome::STORED);

    const std::vector<BoardEntry> top = store->Top("all", 10);
    ASSERT_EQ(top.size(), 4u);
    // A rank is one more than the number of players with a higher score: 70 is first, both 50s are
    // second, and 40 is fourth because three players are ahead of it.
    const std::vector<std::tuple<int64_t, std::string, int, std::string>> expected = {
        {1, PlayerOf(2).publicId, 70, Id(3)},
        {2, PlayerOf(1).publicId, 50, Id(2)},
        {2, PlayerOf(3).publicId, 50, Id(4)},
        {4, PlayerOf(0).publicId, 40, Id(6)},
    };
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(std::tie(top[i].rank, top[i].player, top[i].score, top[i].recordId), expected[i])
            << "row " << i;
        EXPECT_FALSE(top[i].name.empty());
    }
    // The limit counts rows, not ranks: two rows come back even though the tie for second place
    // goes on into a third.
    EXPECT_EQ(store->Top("all", 2).size(), 2u);

    const auto best = store->Best("all", PlayerOf(3).publicId);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->rank, 2);
    EXPECT_EQ(best->score, 50);
    EXPECT_FALSE(store->Best("all", PlayerOf(4).publicId));  // no game yet
    EXPECT_TRUE(store->Top("daily-2027-01-15", 10).empty());
}

// Many players on few scores (so ties cross every window edge) against ranks worked out here.
TEST_P(StoreTest, RankAroundMatchesTheWholeBoardEverywhere) {
    // The fixed seed gives the same scores on every run and for both stores. Sixty players share
    // the twelve scores from 0 to 110, so ties are certain.
    std::mt19937 random(7);
    const int players = 60;
    std::vector<std::pair<int, int>> order;  // (score, arrival) per player's best
    for (int i = 0; i < players; ++i) {
        ASSERT_TRUE(store->CreatePlayer(PlayerOf(i)));
    }
    for (int i = 0; i < players; ++i) {
        const int score = static_cast<int>(random() % 12) * 10;
        ASSERT_EQ(store->Submit(Game(i, score, Id(100 + i))), SubmitOutcome::STORED);
        order.emplace_back(score, i);
    }
    // Each arrival number occurs once, so no two elements compare equal and the order is fully
    // determined without a stable sort.
    std::sort(order.begin(), order.end(), [](auto a, auto b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<int64_t> rank(players);
    for (int i = 0; i < players; ++i) {
        // A tied player takes the rank of the row before, anyone else their position plus one:
        // scores 90, 80, 80, 70 get ranks 1, 2, 2, 4.
        rank[i] = i > 0 && order[i].first == order[i - 1].first ? rank[i - 1] : i + 1;
    }
    const std::vector<BoardEntry> top = store->Top("all", players);
    ASSERT_EQ(top.size(), static_cast<size_t>(players));
    for (int i = 0; i < players; ++i) {
        EXPECT_EQ(top[i].player, PlayerOf(order[i].second).publicId);
        EXPECT_EQ(top[i].rank, rank[i]);
    }
    for (int i = 0; i < players; ++i) {
        const auto around = store->RankAround("all", PlayerOf(order[i].second).publicId, 3);
        ASSERT_TRUE(around);
        EXPECT_EQ(around->own.rank, rank[i]);
        // The window is [from, to), three rows each side, cut off at the board's ends: position 0
        // expects 4 rows, position 1 expects 5, and position 30 expects 7.
        const int from = std::max(0, i - 3);
        const int to = std::min(players, i + 4);
        ASSERT_EQ(around->entries.size(), static_cast<size_t>(to - from)) << "position " << i;
        for (int j = from; j < to; ++j) {
            const BoardEntry& row = around->entries[j - from];
            EXPECT_EQ(row.player, PlayerOf(order[j].second).publicId) << i << " " << j;
            EXPECT_EQ(row.rank, rank[j]) << i << " " << j;
        }
    }
    EXPECT_FALSE(store->RankAround("all", PlayerOf(players + 1).publicId, 3));
}

TEST_P(StoreTest, TheSameGameCountsOnceAndBelongsToWhoSentItFirst) {
    ASSERT_TRUE(store->CreatePlayer(PlayerOf(0)));
    ASSERT_TRUE(store->CreatePlayer(PlayerOf(1)));
    // The record id decides: sent again by its owner it is DUPLICATE, sent by another player it is
    // TAKEN, and neither adds a row.
    EXPECT_EQ(store->Submit(Game(0, 40, Id(1))), SubmitOutcome::STORED);
    EXPECT_EQ(store->Submit(Game(0, 40, Id(1))), SubmitOutcome::DUPLICATE);
    EXPECT_EQ(store->Submit(Game(1, 40, Id(1))), SubmitOutcome::TAKEN);
    const auto top = store->Top("all", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].player, PlayerOf(0).publicId);
}

TEST_P(StoreTest, ADailyGameCountsOnItsDayAndOnTheWholeBoard) {
    ASSERT_TRUE(store->CreatePlayer(PlayerOf(0)));
    ASSERT_TRUE(store->CreatePlayer(PlayerOf(1)));
    store->Submit(Game(0, 30, Id(1), {"all", "daily-2027-01-15"}));
    store->Submit(Game(1, 90, Id(2)));
    const auto daily = store->Top("daily-2027-01-15", 10);
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily[0].score, 30);
    EXPECT_EQ(store->Top("all", 10).size(), 2u);
    // Ranks are counted per board: 30 is second to 90 on the whole board, yet first on the day's,
    // where player 1 has no game.
    EXPECT_EQ(store->Best("all", PlayerOf(0).publicId)->rank, 2);
    EXPECT_EQ(store->Best("daily-2027-01-15", PlayerOf(0).publicId)->rank, 1);
}

TEST_P(StoreTest, ARecordComesBackByteForByte) {
    ASSERT_TRUE(store->CreatePlayer(PlayerOf(0)));
    Submission game = Game(0, 12, Id(1));
    // The length is given because the leading zero byte would otherwise end the string at once. It
    // covers the nine bytes written plus the literal's own terminator, so the record also ends in
    // a zero byte.
    game.bytes = std::string("\x00\x01\xff\x80'\";--", 10);
    ASSERT_EQ(store->Submit(game), SubmitOutcome::STORED);
    const auto record = store->Record(Id(1));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytes, game.bytes);
    EXPECT_EQ(record->score, 12);
    EXPECT_EQ(record->moves, game.moves);
    EXPECT_EQ(record->player, PlayerOf(0).publicId);
    EXPECT_EQ(record->name, PlayerOf(0).name);
    EXPECT_FALSE(store->Record(Id(2)));
}

// Text that would change a query if it were pasted into one is only ever data.
TEST_P(StoreTest, ValuesNeverBecomeSql) {
    Player player = PlayerOf(0);
    player.name = "x'); DROP TABLE players; --";
    ASSERT_TRUE(store->CreatePlayer(player));
    EXPECT_EQ(store->FindPlayer(player.device)->name, player.name);
    EXPECT_TRUE(store->Top("' OR 1=1 --", 10).empty());
    EXPECT_FALSE(store->Best("all", "' OR '1'='1"));
    EXPECT_TRUE(store->FindPlayer(player.device));
}

TEST_P(StoreTest, RequestCountsAreSharedBetweenProcessesAndStartAgainEachWindow) {
    const std::unique_ptr<Store> other = _backend->Open();  // a second service process
    // The count belongs to a key and a window together. Both stores add to the same one, giving 1,
    // 2, 3 for "a:1"; "a:2" has its own, and at 660 each key starts at 1 again. A count held
    // inside one process would answer 1 on the second line.
    EXPECT_EQ(store->CountRequest("a:1", 600), 1);
    EXPECT_EQ(other->CountRequest("a:1", 600), 2);
    EXPECT_EQ(store->CountRequest("a:2", 600), 1);
    EXPECT_EQ(other->CountRequest("a:1", 600), 3);
    EXPECT_EQ(store->CountRequest("a:1", 660), 1);
    EXPECT_EQ(other->CountRequest("a:2", 660), 1);
}

// Two processes, each with several threads, submitting at once: every game is stored once and
// each player's best is their highest.
TEST_P(StoreTest, ConcurrentSubmissionsFromTwoProcessesAllCount) {
    const std::unique_ptr<Store> other = _backend->Open();
    const int players = 8;
    const int games = 12;
    for (int i = 0; i < players; ++i) {
        ASSERT_TRUE(store->CreatePlayer(PlayerOf(i)));
    }
    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Store& s = t % 2 ? *other : *store;
            // Thread t takes players t and t + 4, so no two threads send the same player's games,
            // while each store is still used by all four threads at once.
            for (int p = t; p < players; p += 4) {
                for (int g = 0; g < games; ++g) {
                    // Both processes send every game of player p; only one copy may count.
                    for (Store* target : {&s, t % 2 ? store.get() : other.get()}) {
                        // The last digit of the score is the player and the rest is the game, so
                        // game 3 of player 5 scores 35. Ids cannot collide, since g stays below
                        // 100. Scores rise with g, so each game raises that player's best.
                        if (target->Submit(Game(p, g * 10 + p, Id(1000 + p * 100 + g))) ==
                            SubmitOutcome::STORED) {
                            ++stored;
                        }
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        // The total and the boards are only final once every thread has ended.
        t.join();
    }
    // Of the 192 submissions, the 96 different games must each be answered STORED exactly once.
    EXPECT_EQ(stored.load(), players * games);
    const auto top = store->Top("all", 100);
    ASSERT_EQ(top.size(), static_cast<size_t>(players));
    for (const BoardEntry& row : top) {
        // Undoes PlayerOf: the public id is the player's number plus one in hexadecimal, and that
        // number is the score's last digit.
        EXPECT_EQ(row.score % 10, std::stoi(row.player, nullptr, 16) - 1);
        EXPECT_EQ(row.score / 10, games - 1);
        // Ranks come from the per-score counts, which every raised best moved.
        EXPECT_EQ(other->Best("all", row.player)->rank, row.rank);
    }
}

// Each TEST_P case runs once per value; the value reaches the fixture through GetParam().
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values("sqlite", "postgres"),
                         servertest::BackendName);

}  // namespace
