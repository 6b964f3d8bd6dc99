// The pure game and its replayer: what a move does (clears, rewards, countdown dice, clear-all
// dice, new decks), a whole game replayed to its end, and a table of moves that are not legal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/Record.h"
#include "game/Replay.h"
#include "game/RulesGame.h"
#include "game/Util.h"

using Enums::DiceColor;
using Enums::SpecialMoves;

namespace {

constexpr DiceColor R = DiceColor::RED, B = DiceColor::BLUE, G = DiceColor::GREEN,
                    W = DiceColor::WILDCARD, C = DiceColor::COUNTDOWN, X = DiceColor::CLEAR_ALL;

// Coordinates run from 1 to 4. Wildcards and clear-all dice are put down with value 0.
struct Put {
    int x, y;
    DiceColor color;
    int value;
};

// A game at `score` with these dice on the board and this deck.
Rules::Game Position(int score, std::initializer_list<Put> board, std::vector<Rules::Face> deck) {
    // Whatever is not set below keeps its new-game state, including the three rerolls that the
    // expected totals start from. The seed matters only once a deck has to be rolled.
    Rules::Game g = Rules::NewGame(7);
    g.Score = score;
    g.Deck = std::move(deck);
    for (const Put& p : board) {
        for (BoardState& s : g.Board) {
            // Spaces are matched by key, so a die outside the 4 by 4 board matches no entry and is
            // left out without an error.
            if (s.Key == Rules::PositionKey(static_cast<float>(p.x), static_cast<float>(p.y))) {
                s = {s.Key, true, p.color, p.value};
            }
        }
    }
    return g;
}

// Both coordinates must be 1 to 4, because the entry found is dereferenced directly.
const BoardState& At(const Rules::Game& g, int x, int y) {
    return *Rules::Find(g.Board, Rules::PositionKey(static_cast<float>(x), static_cast<float>(y)));
}

TEST(ReplayTest, APlacementClearsScoresRewardsAndRollsAsTheGameDoes) {
    // points is what the move adds to the score, while rerolls is the total left afterwards and
    // not the gain.
    struct Case {
        const char* what;
        Rules::Game game;
        int slot, x, y;
        int cleared, points, rerolls;
        SpecialMoves special;
        bool rolled;
    };
    // Points are the dice cleared times the multiplier; face values don't count. The mixed line
    // shows 1, 1, 2 and 4 but pays 4, a line of one value pays 4 * 2 = 8, and the crossing pays 7
    // * 3 = 21. Only the crossing case has a one-die deck, so only there does the placement use up
    // the deck and roll another.
    std::vector<Case> cases = {
        {"a line of mixed dice",
         Position(0, {{1, 1, R, 1}, {1, 2, B, 1}, {1, 3, B, 2}}, {{B, 4}, {R, 6}}), 0, 1, 4, 4, 4,
         3, SpecialMoves::NONE, false},
        {"a line of one value pays double",
         Position(0, {{1, 1, R, 2}, {1, 2, B, 2}, {1, 3, G, 2}}, {{B, 2}, {R, 6}}), 0, 1, 4, 4, 8,
         3, SpecialMoves::SAME_VALUE, false},
        {"a wildcard in a line of one colour",
         Position(0, {{2, 1, G, 1}, {2, 2, G, 3}, {2, 3, W, 0}}, {{G, 5}, {R, 6}}), 0, 2, 4, 4, 8,
         3, SpecialMoves::SAME_COLOR, false},
        {"a row and a column pay triple and a reroll; the last die rolls a deck",
         Position(
             30,
             {{1, 2, R, 1}, {1, 3, R, 2}, {1, 4, R, 3}, {2, 1, B, 1}, {3, 1, B, 2}, {4, 1, G, 1}},
             {{R, 0 + 1}}),
         0, 1, 1, 7, 21, 4, SpecialMoves::ROW_AND_COLUMN, true},
        {"a clear-all die takes every die, countdown dice too, at single points",
         Position(160, {{1, 1, R, 1}, {3, 3, C, 4}, {4, 4, G, 2}}, {{X, 0}, {R, 5}}), 0, 2, 2, 4, 4,
         3, SpecialMoves::NONE, false},
    };
    // The reference is not const because Place changes the game held in the case.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.game.Score;
        // An empty string means the move is legal. The assert stops the test before an illegal
        // move could reach Place.
        ASSERT_EQ(Rules::WhyNotPlace(c.game, c.slot, c.x, c.y), "");
        const Rules::Outcome o = Rules::Place(c.game, c.slot, c.x, c.y);
        EXPECT_EQ(o.Cleared, c.cleared);
        EXPECT_EQ(o.Points, c.points);
        EXPECT_EQ(c.game.Score, before + c.points);
        EXPECT_EQ(c.game.Rerolls, c.rerolls);
        EXPECT_EQ(o.Special, c.special);
        EXPECT_EQ(o.Rolled, c.rolled);
        // The new deck's size follows the score after the clear. The crossing case goes from 30 to
        // 51, so it expects the size for 51. In the other cases two faces less the placed one
        // leave one.
        EXPECT_EQ(c.game.DeckFaces().size(),
                  c.rolled ? static_cast<size_t>(Rules::DeckSize(c.game.Score)) : 1u);
        EXPECT_FALSE(At(c.game, c.x, c.y).HasDice) << "the placed die was cleared with its line";
    }
}

TEST(ReplayTest, CountdownDiceCountOnOtherPlacementsAndBurstWithoutPoints) {
    // The third die is never placed. It keeps the deck from running out, so no new deck is rolled
    // during the test.
    Rules::Game g = Position(60, {{1, 1, C, 2}, {4, 4, C, 1}}, {{C, 3}, {R, 1}, {B, 2}});
    // A countdown die never counts down on its own placement.
    Rules::Outcome o = Rules::Place(g, 0, 2, 2);
    EXPECT_EQ(o.CountdownsBurst, 1);
    EXPECT_EQ(At(g, 1, 1).DiceValue, 1);
    EXPECT_FALSE(At(g, 4, 4).HasDice);
    EXPECT_EQ(At(g, 2, 2).DiceValue, 3);
    EXPECT_EQ(g.Score, 60);
    // The second die is still slot 1 after slot 0 was used, since slots don't shift. This
    // placement takes the die at 1,1 from 1 to a burst and the one at 2,2 from 3 to 2.
    o = Rules::Place(g, 1, 3, 3);
    EXPECT_EQ(o.CountdownsBurst, 1);
    EXPECT_FALSE(At(g, 1, 1).HasDice);
    EXPECT_EQ(At(g, 2, 2).DiceValue, 2);
    EXPECT_EQ(g.Score, 60);
}

// Plays a seeded game to its end: the best placement by a fixed order, else a reroll.
Record PlayOut(uint64_t seed, std::vector<int>& scores) {
    Record r{Rules::RULES_VERSION, seed, {}};
    Rules::Game g = Rules::NewGame(seed);
    // The cap ends the loop even if a game never loses. Such a record would then fail the test
    // that expects a lost ending.
    while (!g.Lost && r.Moves.size() < 2000) {
        std::optional<Move> move;
        // Used slots stay in the deck and are visited too; WhyNotPlace turns them down. Both loops
        // stop as soon as a move is set, so the first legal placement is taken.
        for (int slot = 0; slot < static_cast<int>(g.Deck.size()) && !move; ++slot) {
            for (int i = 0; i < 16 && !move; ++i) {
                // i walks the 16 spaces with y changing fastest: i = 6 gives x = 2, y = 3.
                if (Rules::WhyNotPlace(g, slot, i / 4 + 1, i % 4 + 1).empty()) {
                    move = Move::Place(slot, i / 4 + 1, i % 4 + 1);
                }
            }
        }
        // With no placement legal and the game not lost, a reroll must still be left, because a
        // game without either counts as lost.
        if (!move) {
            move = Move::Reroll();
            Rules::Reroll(g);
        } else {
            Rules::Place(g, move->slot, move->x, move->y);
        }
        r.Moves.push_back(*move);
        // One score goes in for each move, taken after it, so scores[i] lines up with step i of a
        // replay.
        scores.push_back(g.Score);
    }
    return r;
}

TEST(ReplayTest, AWholeGameReplaysFromItsRecordToTheSameEnd) {
    // The last seed has all 64 bits set, so a seed cut short on its way through the record's bytes
    // would show up as a different game.
    for (uint64_t seed : {1ull, 2ull, 99ull, 0xFFFFFFFFFFFFFFFFull}) {
        SCOPED_TRACE(seed);
        std::vector<int> scores;
        const Record r = PlayOut(seed, scores);
        const RecordParse parsed = ParseRecord(r.Encode());
        ASSERT_TRUE(parsed.record);
        const Replay::Result full = Replay::Run(*parsed.record);
        EXPECT_EQ(full.ending, Replay::Ending::LOST) << full.why;
        // The sizes must agree before the loop indexes the steps by move.
        ASSERT_EQ(full.steps.size(), r.Moves.size());
        for (size_t i = 0; i < scores.size(); ++i) {
            EXPECT_EQ(full.steps[i].score, scores[i]) << "move " << i;
        }
        EXPECT_EQ(full.score, scores.back());
        EXPECT_EQ(full.startDeck.size(), 3u);
        // Passing false leaves out the steps. The totals and the ending must not depend on whether
        // steps are kept.
        const Replay::Result lean = Replay::Run(r, false);
        EXPECT_TRUE(lean.steps.empty());
        EXPECT_EQ(lean.score, full.score);
        EXPECT_EQ(lean.rerollsUsed, full.rerollsUsed);
        EXPECT_EQ(lean.ending, full.ending);

        // Cut short, the same record is a game still in play.
        Record part = r;
        // PlayOut stops at the move that loses, so any shorter run of the same moves ends before
        // the loss.
        part.Moves.resize(r.Moves.size() / 2);
        EXPECT_EQ(Replay::Run(part).ending, Replay::Ending::IN_PLAY);
    }
}

TEST(ReplayTest, TheFirstIllegalMoveStopsTheReplayWithWhy) {
    // Seed 5's first deck, and a game that has lost, as starting points.
    const Rules::Game start = Rules::NewGame(5);
    std::vector<int> scores;
    const Record lost = PlayOut(5, scores);

    // 0 means that no clashing die was found. It can't be mistaken for a result, because slot 0
    // holds the first die itself.
    int freeSlot = 0;
    const Rules::Face first = start.Deck[0];
    // A neighbour that shares nothing with the first die: the second move's die may not go beside
    // it.
    const auto clash = [&](int slot) {
        const Rules::Face f = start.Deck[static_cast<size_t>(slot)];
        return !Util::IsSpecialDice(first.color) && !Util::IsSpecialDice(f.color) &&
               f.color != first.color && f.value != first.value;
    };
    for (int s = 1; s < 3; ++s) {
        if (clash(s)) {
            freeSlot = s;
        }
    }
    struct Case {
        const char* what;
        std::vector<Move> moves;
        size_t illegal;
        const char* why;
    };
    // illegal is a zero-based index, which also equals the number of moves played before it. With
    // three rerolls to start with, the fourth has index 3, and with slots 0 to 2 in the first
    // deck, slot 3 is the first one past it.
    std::vector<Case> cases = {
        {"a slot past the deck", {Move::Place(3, 1, 1)}, 0, "no slot 3"},
        {"a used slot", {Move::Place(0, 1, 1), Move::Place(0, 2, 2)}, 1, "is empty"},
        {"a taken space", {Move::Place(0, 1, 1), Move::Place(1, 1, 1)}, 1, "may not go"},
        {"a fourth reroll",
         {Move::Reroll(), Move::Reroll(), Move::Reroll(), Move::Reroll()},
         3,
         "no reroll"},
    };
    // The case joins the table only if the seed's first deck holds such a pair. The two spaces,
    // 1,1 and 1,2, are direct neighbours.
    if (freeSlot != 0) {
        cases.push_back({"a neighbour sharing neither colour nor value",
                         {Move::Place(0, 1, 1), Move::Place(freeSlot, 1, 2)},
                         1,
                         "may not go"});
    }
    Record afterEnd = lost;
    // The added reroll sits just past the losing move, so its index is the length of the lost game
    // and the score stays as the loss left it.
    afterEnd.Moves.push_back(Move::Reroll());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Replay::Result r = Replay::Run(Record{Rules::RULES_VERSION, 5, c.moves});
        EXPECT_EQ(r.ending, Replay::Ending::ILLEGAL_MOVE);
        ASSERT_TRUE(r.illegalMove);
        EXPECT_EQ(*r.illegalMove, c.illegal);
        EXPECT_EQ(r.moves, c.illegal);
        EXPECT_EQ(r.steps.size(), c.illegal) << "the steps stop before the illegal move";
        EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    }
    const Replay::Result over = Replay::Run(afterEnd);
    EXPECT_EQ(over.ending, Replay::Ending::ILLEGAL_MOVE);
    EXPECT_EQ(*over.illegalMove, lost.Moves.size());
    EXPECT_EQ(over.why, "the game is over");
    EXPECT_EQ(over.score, scores.back());

    // Moves that are legal under the known rules are not played at all under an unknown version,
    // hence zero moves.
    const Replay::Result unknown = Replay::Run(Record{Rules::RULES_VERSION + 1, 5, lost.Moves});
    EXPECT_EQ(unknown.ending, Replay::Ending::UNKNOWN_RULES);
    EXPECT_EQ(unknown.moves, 0u);
    EXPECT_NE(unknown.why.find("not known"), std::string::npos);
}

}  // namespace
