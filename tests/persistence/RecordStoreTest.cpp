// The record files: the keeping rule of the last twenty games and the best, the kept list's
// bytes (round trip and damage), and finding where a stored game's record leads.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game/Replay.h"
#include "game/RulesGame.h"
#include "persistence/RecordStore.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "support/TempDir.h"

namespace {

RecordStore::Kept Game(uint64_t seed, int score) {
    return {Record{Rules::RULES_VERSION, seed, {}}, score, false};
}

std::vector<uint64_t> Seeds(const std::vector<RecordStore::Kept>& kept) {
    std::vector<uint64_t> out;
    for (const auto& k : kept) {
        out.push_back(k.record.Seed);
    }
    return out;
}

// The seeds of the list on disk (none when there is no list).
std::vector<uint64_t> SeedsOnDisk() {
    const auto stored = platform::Storage::ReadFile(RecordStore::KeptPath());
    if (!stored) {
        return {};
    }
    std::string error;
    const auto decoded = RecordStore::DecodeKept(*stored, error);
    EXPECT_TRUE(decoded) << error;
    return decoded ? Seeds(*decoded) : std::vector<uint64_t>{};
}

// Puts back the writer's mode and a disk with room, whatever the test left.
struct WriterRestored {
    platform::SaveWriter::Mode mode = platform::SaveWriter::CurrentMode();
    ~WriterRestored() {
        platform::Storage::testing::SetDiskFull(false);
        platform::SaveWriter::SetMode(mode);
    }
};

TEST(RecordStoreTest, TheLastTwentyGamesAreKeptAndTheBestBeyondThem) {
    std::vector<RecordStore::Kept> kept;
    // Game 1 scores 50, the best by far; games 2..30 score their number.
    kept = RecordStore::WithGame(kept, Game(1, 50));
    for (uint64_t seed = 2; seed <= 30; ++seed) {
        kept = RecordStore::WithGame(kept, Game(seed, static_cast<int>(seed)));
    }
    ASSERT_EQ(kept.size(), 21u);
    EXPECT_EQ(kept.front().record.Seed, 1u);
    EXPECT_TRUE(kept.front().bestOnly);
    EXPECT_EQ(kept[1].record.Seed, 11u);
    EXPECT_EQ(kept.back().record.Seed, 30u);

    // A new best among the last twenty lets the old one go; a tie does not take its place.
    kept = RecordStore::WithGame(kept, Game(31, 50));
    EXPECT_EQ(kept.front().record.Seed, 1u) << "a tie is no new best";
    kept = RecordStore::WithGame(kept, Game(32, 51));
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(Seeds(kept).front(), 13u);
    EXPECT_FALSE(kept.front().bestOnly);
}

TEST(RecordStoreTest, TheKeptListRoundTripsAndRefusesDamage) {
    std::vector<RecordStore::Kept> kept;
    Record played{Rules::RULES_VERSION, 9, {Move::Place(0, 1, 1), Move::Reroll()}};
    kept.push_back({played, 0, true});
    kept.push_back({Record{Rules::RULES_VERSION, 10, {}}, 0, false});
    const std::vector<uint8_t> bytes = RecordStore::EncodeKept(kept);
    std::string error;
    const auto back = RecordStore::DecodeKept(bytes, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].record, played);
    EXPECT_TRUE((*back)[0].bestOnly);
    // Scores come from replaying, whatever the list was given.
    EXPECT_EQ((*back)[0].score, Replay::Run(played).score);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> tooMany = bytes, badFlag = bytes, longer = bytes, badRecord = bytes;
    tooMany[5] = 22;
    badFlag[6] = 2;
    longer.push_back(0);
    badRecord[11] = 'X';  // the first record's magic
    std::vector<uint8_t> pastEnd = bytes;
    pastEnd[7] = 0xFF;
    const Case cases[] = {
        {"nothing", {}},
        {"cut short", {bytes.begin(), bytes.end() - 3}},
        {"more games than kept", tooMany},
        {"an unknown flag", badFlag},
        {"bytes after the last game", longer},
        {"a game that is no record", badRecord},
        {"a length past the end", pastEnd},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(RecordStore::DecodeKept(c.bytes, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// The list read back after a game is kept is the one written, and a list that changed on disk
// since (a damaged one, one from another launch) is read anew, never taken from what was seen.
TEST(RecordStoreTest, TheKeptListIsReadAnewWhenItsBytesChange) {
    testsupport::TempDir dir;
    platform::Storage::SetDataPath(dir.Path());
    const Record played{Rules::RULES_VERSION, 9, {Move::Place(0, 1, 1), Move::Reroll()}};
    RecordStore::Keep(played);
    platform::SaveWriter::Flush();
    auto kept = RecordStore::LoadKept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].record, played);
    EXPECT_EQ(kept[0].score, Replay::Run(played).score);

    const std::vector<RecordStore::Kept> other{Game(10, 0), Game(11, 0)};
    ASSERT_TRUE(
        platform::Storage::ReplaceFile(RecordStore::KeptPath(), RecordStore::EncodeKept(other)));
    kept = RecordStore::LoadKept();
    EXPECT_EQ(Seeds(kept), (std::vector<uint64_t>{10, 11}));

    std::vector<uint8_t> damaged = RecordStore::EncodeKept(other);
    damaged.push_back(0);
    ASSERT_TRUE(platform::Storage::ReplaceFile(RecordStore::KeptPath(), damaged));
    EXPECT_TRUE(RecordStore::LoadKept().empty());
}

// Where saves wait for a task after the frame, keeping a game (a replay and the list's read) waits
// with them, off the game-over frame, in a task of its own; reading the list lands it first.
TEST(RecordStoreTest, AGameKeptWhereSavesWaitIsKeptByTheirRunOrByTheNextRead) {
    testsupport::TempDir dir;
    platform::Storage::SetDataPath(dir.Path());
    const platform::SaveWriter::Mode mode = platform::SaveWriter::CurrentMode();
    platform::SaveWriter::SetDeferred([] {});
    const Record first{Rules::RULES_VERSION, 21, {Move::Place(0, 1, 1)}};
    const Record second{Rules::RULES_VERSION, 22, {Move::Reroll()}};

    // The keeping takes a run of its own, after the changes queued before it.
    const std::string before = dir.File("session.dat");
    platform::SaveWriter::Replace(before, {1});
    RecordStore::Keep(first);
    EXPECT_FALSE(platform::Storage::ReadFile(RecordStore::KeptPath()));
    platform::SaveWriter::RunDeferred();
    EXPECT_TRUE(platform::Storage::ReadFile(before));
    EXPECT_FALSE(platform::Storage::ReadFile(RecordStore::KeptPath()));
    platform::SaveWriter::RunDeferred();
    EXPECT_TRUE(platform::Storage::ReadFile(RecordStore::KeptPath()));
    EXPECT_EQ(Seeds(RecordStore::LoadKept()), (std::vector<uint64_t>{21}));

    RecordStore::Keep(second);
    EXPECT_EQ(Seeds(RecordStore::LoadKept()), (std::vector<uint64_t>{21, 22}));
    platform::SaveWriter::SetMode(mode);
    const auto stored = platform::Storage::ReadFile(RecordStore::KeptPath());
    ASSERT_TRUE(stored);
    std::string error;
    const auto decoded = RecordStore::DecodeKept(*stored, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(Seeds(*decoded), (std::vector<uint64_t>{21, 22}));
}

// Where the saves' writer has a thread, a game kept is replayed and written there, never on the
// game-over frame: the call writes nothing, a second game over before the first lands is added
// after it, a read of the list waits for both, and a flush (what quitting does) leaves them on
// disk.
TEST(RecordStoreTest, AGameKeptOnTheWritersThreadIsInTheNextReadAndOnDiskAfterAFlush) {
    testsupport::TempDir dir;
    platform::Storage::SetDataPath(dir.Path());
    const platform::SaveWriter::Mode mode = platform::SaveWriter::CurrentMode();
    platform::SaveWriter::SetMode(platform::SaveWriter::Mode::BACKGROUND);
    const Record first{Rules::RULES_VERSION, 31, {Move::Place(0, 1, 1)}};
    const Record second{Rules::RULES_VERSION, 32, {Move::Reroll()}};
    const Record third{Rules::RULES_VERSION, 33, {}};

    platform::SaveWriter::testing::Hold(true);
    RecordStore::Keep(first);
    RecordStore::Keep(second);
    EXPECT_FALSE(platform::Storage::ReadFile(RecordStore::KeptPath()));
    platform::SaveWriter::testing::Hold(false);
    const auto kept = RecordStore::LoadKept();
    EXPECT_EQ(Seeds(kept), (std::vector<uint64_t>{31, 32}));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].score, Replay::Run(first).score);

    RecordStore::Keep(third);
    platform::SaveWriter::Flush();
    const auto stored = platform::Storage::ReadFile(RecordStore::KeptPath());
    ASSERT_TRUE(stored);
    std::string error;
    const auto decoded = RecordStore::DecodeKept(*stored, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(Seeds(*decoded), (std::vector<uint64_t>{31, 32, 33}));
    platform::SaveWriter::SetMode(mode);
}

// On a full disk a game over's list does not land. The game is carried: the list read meanwhile
// shows it, and once there is room the next game over's list lands with it and the games after
// it, in order and by the keeping rule, as if each had landed in its turn; then nothing is
// carried twice. (The next list was once made from the old file alone, dropping the game.)
TEST(RecordStoreTest, AGameWhoseListDidNotLandIsInEveryLaterListUntilOneLands) {
    const WriterRestored restored;
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "saves in a task after the frame" : "saves on their thread");
        testsupport::TempDir dir;
        platform::Storage::SetDataPath(dir.Path());
        if (deferred) {
            platform::SaveWriter::SetDeferred([] {});
        } else {
            platform::SaveWriter::SetMode(platform::SaveWriter::Mode::BACKGROUND);
        }
        // Twenty games already kept, so the games carried push the oldest out.
        std::vector<RecordStore::Kept> expected;
        for (uint64_t seed = 100; seed < 120; ++seed) {
            expected = RecordStore::WithGame(expected, Game(seed, 0));
        }
        ASSERT_TRUE(platform::Storage::ReplaceFile(RecordStore::KeptPath(),
                                                   RecordStore::EncodeKept(expected)));
        const auto before = platform::Storage::ReadFile(RecordStore::KeptPath());
        const std::vector<Record> games{Record{Rules::RULES_VERSION, 41, {Move::Place(0, 1, 1)}},
                                        Record{Rules::RULES_VERSION, 42, {Move::Reroll()}},
                                        Record{Rules::RULES_VERSION, 43, {}},
                                        Record{Rules::RULES_VERSION, 44, {}}};
        const auto keep = [&](const Record& record) {
            RecordStore::Keep(record);
            expected =
                RecordStore::WithGame(expected, {record, Replay::Run(record, false).score, false});
        };

        platform::Storage::testing::SetDiskFull(true);
        keep(games[0]);
        keep(games[1]);
        EXPECT_EQ(Seeds(RecordStore::LoadKept()), Seeds(expected));
        platform::Storage::testing::SetDiskFull(false);
        EXPECT_TRUE(platform::Storage::ReadFile(RecordStore::KeptPath()) == before)
            << "nothing landed on the full disk";

        keep(games[2]);
        EXPECT_EQ(Seeds(RecordStore::LoadKept()), Seeds(expected));
        EXPECT_EQ(SeedsOnDisk(), Seeds(expected));
        EXPECT_TRUE(platform::Storage::ReadFile(RecordStore::KeptPath()) ==
                    RecordStore::EncodeKept(expected))
            << "the best kept past the last twenty is flagged as such";
        keep(games[3]);
        platform::SaveWriter::Flush();
        EXPECT_EQ(SeedsOnDisk(), Seeds(expected)) << "the games carried are added once";
        EXPECT_EQ(Seeds(RecordStore::LoadKept()), Seeds(expected));
    }
}

// A game carried is added to the list once, whatever brought it into the file: a write that
// failed only at the folder's sync (the list is in place), a list made while the file could not
// be read (the game before it had landed), or a list put back that already holds it.
TEST(RecordStoreTest, AGameCarriedIsAddedOnceWhateverTheFileHolds) {
    const WriterRestored restored;
    testsupport::TempDir dir;
    platform::Storage::SetDataPath(dir.Path());
    platform::SaveWriter::SetMode(platform::SaveWriter::Mode::BACKGROUND);
    const auto game = [](uint64_t seed) { return Record{Rules::RULES_VERSION, seed, {}}; };

    platform::Storage::testing::FailNextFolderSync(EIO);
    RecordStore::Keep(game(51));
    platform::SaveWriter::Flush();
    EXPECT_EQ(SeedsOnDisk(), (std::vector<uint64_t>{51}));
    RecordStore::Keep(game(52));
    platform::SaveWriter::Flush();
    EXPECT_EQ(SeedsOnDisk(), (std::vector<uint64_t>{51, 52}));

    platform::Storage::testing::FailNextRead(EIO);
    RecordStore::Keep(game(53));
    platform::SaveWriter::Flush();
    EXPECT_EQ(SeedsOnDisk(), (std::vector<uint64_t>{51, 52})) << "an unread list is not written";
    EXPECT_EQ(Seeds(RecordStore::LoadKept()), (std::vector<uint64_t>{51, 52, 53}));
    RecordStore::Keep(game(54));
    platform::SaveWriter::Flush();
    EXPECT_EQ(SeedsOnDisk(), (std::vector<uint64_t>{51, 52, 53, 54}));

    platform::Storage::testing::SetDiskFull(true);
    RecordStore::Keep(game(55));
    platform::SaveWriter::Flush();
    platform::Storage::testing::SetDiskFull(false);
    ASSERT_TRUE(platform::Storage::ReplaceFile(
        RecordStore::KeptPath(), RecordStore::EncodeKept({Game(55, 0), Game(60, 0)})));
    EXPECT_EQ(Seeds(RecordStore::LoadKept()), (std::vector<uint64_t>{55, 60}));
    RecordStore::Keep(game(56));
    platform::SaveWriter::Flush();
    EXPECT_EQ(SeedsOnDisk(), (std::vector<uint64_t>{55, 60, 56}));
}

SessionData Stored(const Rules::Game& g) {
    SessionData s{g.Score, g.Rerolls, g.Board, {}};
    for (size_t i = 0; i < g.Deck.size(); ++i) {
        if (g.Deck[i].color != Enums::DiceColor::NONE) {
            s.Unplaced.push_back({static_cast<int32_t>(i), g.Deck[i].color, g.Deck[i].value});
        }
    }
    return s;
}

TEST(RecordStoreTest, AStoredGameResumesFromTheRecordThatLeadsToIt) {
    // A game of a few moves, and the games as stored after its last move and half way through it.
    Rules::Game g = Rules::NewGame(3);
    Record record{Rules::RULES_VERSION, 3, {}};
    for (int i = 0; i < 4; ++i) {
        for (int s = 0; s < 16; ++s) {
            const int slot = static_cast<int>(record.Moves.size() % 3);
            if (Rules::WhyNotPlace(g, slot, s / 4 + 1, s % 4 + 1).empty()) {
                record.Moves.push_back(Move::Place(slot, s / 4 + 1, s % 4 + 1));
                Rules::Place(g, slot, s / 4 + 1, s % 4 + 1);
                break;
            }
        }
    }
    ASSERT_EQ(record.Moves.size(), 4u);
    const SessionData after = Stored(g);
    const std::vector<Rules::Game> stored = Replay::StoredGames(record);
    ASSERT_EQ(stored.size(), 3u);

    auto atEnd = RecordStore::Resume(record, after);
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(atEnd->record, record);
    Rules::Game copy = g;
    EXPECT_EQ(atEnd->dice.NextU32(), copy.Dice.NextU32()) << "the stream goes on where it was";
    for (const Rules::Game& partway : stored) {
        EXPECT_TRUE(RecordStore::Resume(record, Stored(partway)));
    }

    // A record a move ahead of its game (the game's own write did not land) goes back a move.
    Record ahead = record;
    ahead.Moves.push_back(Move::Reroll());
    const auto back = RecordStore::Resume(ahead, after);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->record, record);

    // Another game's record, or a stored game changed by hand, leads nowhere.
    EXPECT_FALSE(RecordStore::Resume(Record{Rules::RULES_VERSION, 4, record.Moves}, after));
    SessionData edited = after;
    edited.Score += 100;
    EXPECT_FALSE(RecordStore::Resume(record, edited));
}

}  // namespace
