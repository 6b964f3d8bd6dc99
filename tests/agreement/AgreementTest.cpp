// The agreement test: seeded games played through the real game scene by the autoplay bot (at two
// frame rates, some killed and resumed part way through a move) are replayed purely from their
// records, and the two must be the same game move by move: board, deck, score and rerolls.
// Each shard plays its own run of seeds; the shards together cover every deck size, every special
// die and every special move.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "game/Const.h"
#include "game/Replay.h"
#include "game/Util.h"
#include "persistence/RecordStore.h"
#include "platform/storage/SaveWriter.h"
#include "support/GameSceneFixture.h"

using Enums::DiceColor;
using Enums::State;

namespace {

constexpr int kShards = OZRITH_AGREEMENT_SHARDS;
constexpr int kGamesPerShard = OZRITH_AGREEMENT_GAMES / OZRITH_AGREEMENT_SHARDS;

// The game as the player sees it between moves.
struct Snapshot {
    std::vector<BoardState> board;
    std::array<Rules::Face, Record::MAX_SLOTS> deck{};
    int score = 0;
    int rerolls = 0;
    bool operator==(const Snapshot&) const = default;
};

std::string Describe(const Snapshot& s) {
    std::ostringstream out;
    out << "score " << s.score << ", rerolls " << s.rerolls << ", board";
    for (const BoardState& b : s.board) {
        if (b.HasDice) {
            out << ' ' << b.Key << ':' << Enums::Name(b.DiceColor) << b.DiceValue;
        }
    }
    out << ", deck";
    for (const Rules::Face& f : s.deck) {
        out << ' ' << Enums::Name(f.color) << f.value;
    }
    return out.str();
}

// What the shards saw, to show that the games reach every part of the rules.
struct Coverage {
    std::map<int, int> deckSizes;
    std::map<DiceColor, int> specialsPlaced;
    std::map<Enums::SpecialMoves, int> specialMoves;
    int rerolls = 0, resumes = 0, countdownBursts = 0, games = 0, moves = 0;
};
Coverage& Seen() {
    static Coverage coverage;
    return coverage;
}

// A stronger player than the bot, so that games reach the scores where clear-all dice come: it
// looks one placement ahead through the pure game and plays the best through real touches.
int Openness(const Rules::Game& g) {
    int n = 0;
    for (const Rules::Face& f : g.DeckFaces()) {
        for (int x = 1; x <= 4; ++x) {
            for (int y = 1; y <= 4; ++y) {
                n += Rules::CanPlace(g.Board, x, y, f.color, f.value) ? 1 : 0;
            }
        }
    }
    for (const BoardState& b : g.Board) {
        n += b.HasDice ? 0 : 3;
    }
    return n;
}

double BestValue(const Rules::Game& g, int depth, Move* choice) {
    double best = -1e12;
    for (int slot = 0; slot < static_cast<int>(g.Deck.size()); ++slot) {
        for (int x = 1; x <= 4; ++x) {
            for (int y = 1; y <= 4; ++y) {
                if (!Rules::WhyNotPlace(g, slot, x, y).empty()) {
                    continue;
                }
                Rules::Game next = g;
                const Rules::Outcome o = Rules::Place(next, slot, x, y);
                double v = o.Points * 100.0;
                if (next.Lost) {
                    v -= 1e7;
                } else if (depth > 0 && !o.Rolled) {
                    v += BestValue(next, depth - 1, nullptr);
                } else {
                    v += Openness(next);
                }
                if (v > best) {
                    best = v;
                    if (choice != nullptr) {
                        *choice = Move::Place(slot, x, y);
                    }
                }
            }
        }
    }
    if (best < -1e11) {
        if (choice != nullptr) {
            *choice = Move::Reroll();
        }
        return g.Rerolls > 0 ? -5000.0 : -1e7;
    }
    return best;
}

class AgreementTest : public testsupport::GameSceneFixture,
                      public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        // The writer thread keeps the frames from waiting on the disk; every read of a file
        // (a resume, the kept games) waits for what was queued first.
        platform::SaveWriter::SetMode(platform::SaveWriter::Mode::BACKGROUND);
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        platform::SaveWriter::SetMode(platform::SaveWriter::Mode::INLINE);
    }

    // The lookahead player's next move, made through the same touches a player makes.
    void LookaheadMove() {
        Move move;
        BestValue(Replay::Run(Game().GameRecord, false).game, 1, &move);
        const size_t before = Game().GameRecord.Moves.size();
        for (int tries = 0; Game().GameRecord.Moves.size() == before; ++tries) {
            ASSERT_LT(tries, 20) << "the move was not taken";
            if (move.kind == Move::Kind::REROLL) {
                // The button slides up over half a second after PLAY starts.
                Run("frames 31\ntap button:Reroll");
            } else {
                // The die is held 0.4 above the finger: the finger stops below the space's centre.
                const platform::Vec3 to = SpaceCentre(move.x, move.y);
                Run("drag deck:" + std::to_string(move.slot) + " " + std::to_string(to.x) + " " +
                    std::to_string(to.y - Const::TOUCH_OFFSET));
            }
        }
        ASSERT_EQ(Game().GameRecord.Moves.back(), move);
    }

    static Snapshot FromScene() {
        Snapshot s{Board::Instance->State(), {}, Game().Score, Deck::Instance->Rerolls};
        for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
            s.deck.at(static_cast<size_t>(d->DeckIndex)) = {d->Color, d->Value};
        }
        return s;
    }
    static Snapshot FromReplay(const std::vector<BoardState>& board,
                               const std::vector<Rules::Face>& deck, int score, int rerolls) {
        Snapshot s{board, {}, score, rerolls};
        std::copy(deck.begin(), deck.end(), s.deck.begin());
        return s;
    }
    // Between moves: the bot may move, and every die has come to rest.
    static bool AtRest() {
        return (Top() == State::PLAY || Top() == State::GAME_OVER) &&
               DicePooler::Instance->GetAppearing().empty();
    }

    // Plays one seeded game to game over; returns what the scene showed after each move
    // (the first entry before any move).
    void PlayGame(uint64_t seed, bool lookahead, float frameTime, int killAfterMove,
                  int killDelay) {
        LaunchNewGame(seed);
        std::vector<Snapshot> seen{FromScene()};
        auto bot = std::make_unique<app::Autoplay>();
        int frames = 0;
        int killAt = -1;
        while (Top() != State::GAME_OVER || !AtRest()) {
            ASSERT_LT(++frames, 200'000) << "seed " << seed << " never ended";
            if (lookahead && Top() == State::PLAY && AtRest() &&
                Game().GameRecord.Moves.size() + 1 == seen.size()) {
                ASSERT_NO_FATAL_FAILURE(LookaheadMove());
            } else if (!lookahead) {
                bot->Step();
            }
            engine->Frame(frameTime);
            platform::Input::BeginFrame();
            const size_t moves = Game().GameRecord.Moves.size();
            // Only a game with points is stored; one killed before it has any starts again.
            if (killAfterMove >= 0 && static_cast<int>(moves) >= killAfterMove + 1 && killAt < 0) {
                platform::SaveWriter::Flush();  // what is on the disk, whatever the writer's pace
                if (platform::Storage::FileExists(dir.File("session.dat"))) {
                    killAt = frames + killDelay;
                }
            }
            if (frames == killAt) {
                // Killed part way through the move (or just after it), then launched again: the
                // stored game and its record go on.
                killAfterMove = -1;
                killAt = -1;
                Launch(seed + 1000);  // another seed: the stored record must bring its own
                for (int f = 0; GameManager::Instance == nullptr || Game().States.empty() ||
                                !AtRest() || Game().GetCurrentState() == State::SHOW_GAME;
                     ++f) {
                    ASSERT_LT(f, 3000) << "seed " << seed << ": the stored game did not come back";
                    Frame();
                }
                ++Seen().resumes;
                ASSERT_TRUE(Game().HasRecord) << "seed " << seed << ": the record was lost";
                const size_t kept = Game().GameRecord.Moves.size();
                ASSERT_LE(kept, seen.size()) << "seed " << seed;
                seen.resize(kept);
                // The stored game is back, and settled: it is the game after the last move kept.
                seen.push_back(FromScene());
                bot = std::make_unique<app::Autoplay>();
                frames = 0;
                continue;
            }
            if (AtRest() && moves + 1 > seen.size()) {
                seen.push_back(FromScene());
            }
        }
        const Record& record = Game().GameRecord;
        ASSERT_EQ(record.Seed, seed);
        ASSERT_EQ(seen.size(), record.Moves.size() + 1) << "seed " << seed;

        const Replay::Result replay = Replay::Run(record);
        ASSERT_EQ(replay.ending, Replay::Ending::LOST) << "seed " << seed << ": " << replay.why;
        ASSERT_EQ(FromReplay(replay.startBoard, replay.startDeck, 0, Const::REROLL_REWARD), seen[0])
            << "seed " << seed << ": the first deck differs";
        for (size_t i = 0; i < replay.steps.size(); ++i) {
            const Replay::Step& step = replay.steps[i];
            const Snapshot pure = FromReplay(step.board, step.deck, step.score, step.rerolls);
            ASSERT_EQ(pure, seen[i + 1])
                << "seed " << seed << ", move " << i << "\n  replay: " << Describe(pure)
                << "\n  scene:  " << Describe(seen[i + 1]);
            Coverage& c = Seen();
            ++c.deckSizes[static_cast<int>(step.deck.size())];
            if (step.move.kind == Move::Kind::REROLL) {
                ++c.rerolls;
            } else {
                const Rules::Face placed =
                    i == 0 ? replay.startDeck[static_cast<size_t>(step.move.slot)]
                           : replay.steps[i - 1].deck[static_cast<size_t>(step.move.slot)];
                if (Util::IsSpecialDice(placed.color)) {
                    ++c.specialsPlaced[placed.color];
                }
            }
            ++c.specialMoves[step.outcome.Special];
            c.countdownBursts += step.outcome.CountdownsBurst;
        }
        EXPECT_EQ(Game().Score, replay.score);
        // The game over kept the record among the last games.
        const std::vector<RecordStore::Kept> kept = RecordStore::LoadKept();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.back().record, record);
        EXPECT_EQ(kept.back().score, replay.score);
        ++Seen().games;
        Seen().moves += static_cast<int>(record.Moves.size());
    }
};

TEST_P(AgreementTest, SceneGamesAndTheirPureReplaysAgreeMoveByMove) {
    const int shard = GetParam();
    // OZRITH_AGREEMENT_SEEDS=A-B (or N) plays those games alone, in shard 0, to look into one.
    uint64_t first = static_cast<uint64_t>(shard * kGamesPerShard + 1);
    uint64_t last = first + kGamesPerShard - 1;
    if (const char* only = std::getenv("OZRITH_AGREEMENT_SEEDS")) {
        char* end = nullptr;
        first = std::strtoull(only, &end, 10);
        last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
        if (shard != 0) {
            return;
        }
    }
    for (uint64_t seed = first; seed <= last; ++seed) {
        // Most games at a tenth of a second a frame, which keeps the run short; every fourth at
        // the game's own 60 a second. Every third is killed once and resumed. Every fourth is
        // played by the lookahead player, which reaches the clear-all dice.
        const float frameTime = seed % 4 == 0 ? 1.0f / 60.0f : 0.1f;
        const bool lookahead = seed % 4 == 2;
        const int killAfter = seed % 3 == 0 ? static_cast<int>(seed % 11) : -1;
        const int killDelay = static_cast<int>(seed % 7) * 3;
        ASSERT_NO_FATAL_FAILURE(PlayGame(seed, lookahead, frameTime, killAfter, killDelay));
    }
    Coverage& c = Seen();
    std::ostringstream summary;
    summary << c.games << " games, " << c.moves << " moves, " << c.rerolls << " rerolls, "
            << c.resumes << " resumes, " << c.countdownBursts << " countdown bursts; deck sizes";
    for (const auto& [size, n] : c.deckSizes) {
        summary << ' ' << size << ':' << n;
    }
    for (const auto& [color, n] : c.specialsPlaced) {
        summary << ", " << Enums::Name(color) << ' ' << n;
    }
    for (const auto& [move, n] : c.specialMoves) {
        summary << ", " << Enums::Name(move) << ' ' << n;
    }
    std::printf("shard %d: %s\n", shard, summary.str().c_str());
    if (kGamesPerShard >= 50) {
        // Enough games for every part of the rules to come up in each shard.
        for (int size = 3; size <= 6; ++size) {
            EXPECT_GT(c.deckSizes[size], 0) << "no deck of " << size;
        }
        for (const DiceColor d :
             {DiceColor::WILDCARD, DiceColor::COUNTDOWN, DiceColor::CLEAR_ALL}) {
            EXPECT_GT(c.specialsPlaced[d], 0) << "no " << Enums::Name(d) << " placed";
        }
        for (const auto m : {Enums::SpecialMoves::SAME_VALUE, Enums::SpecialMoves::SAME_COLOR,
                             Enums::SpecialMoves::ROW_AND_COLUMN}) {
            EXPECT_GT(c.specialMoves[m], 0) << "no " << Enums::Name(m);
        }
        EXPECT_GT(c.rerolls, 0);
        EXPECT_GT(c.resumes, 0);
        EXPECT_GT(c.countdownBursts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, AgreementTest, ::testing::Range(0, kShards));

}  // namespace
