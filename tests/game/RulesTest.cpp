// The game's pure rules as tables of cases: keys, placement, lines, clears and their rewards,
// losing, the score-driven chances, and rolling faces from a stream.
#include <gtest/gtest.h>

#include "game/Const.h"
#include "game/Rules.h"

#include <algorithm>
#include <climits>

using Enums::DiceColor;
using Enums::SpecialMoves;

namespace {

constexpr DiceColor R = DiceColor::RED, B = DiceColor::BLUE, G = DiceColor::GREEN,
                    W = DiceColor::WILDCARD, C = DiceColor::COUNTDOWN, X = DiceColor::CLEAR_ALL;

// A record with dice put on it as (x, y, colour, value).
struct Put {
    int x, y;
    DiceColor color;
    int value;
};
// Starts from the 16 empty spaces and fills those whose key matches. Each entry keeps its key and
// its place in the order, which the line and clear tests depend on.
std::vector<BoardState> Board(std::initializer_list<Put> dice) {
    auto record = Rules::EmptyRecord();
    for (const Put& p : dice) {
        for (BoardState& s : record) {
            if (s.Key == Rules::PositionKey(static_cast<float>(p.x), static_cast<float>(p.y))) {
                s = {s.Key, true, p.color, p.value};
            }
        }
    }
    return record;
}

TEST(RulesTest, PositionKeysRoundHalvesToEvenAndParseTheirFirstTwoPieces) {
    EXPECT_EQ(Rules::PositionKey(2.0f, 3.0f), "2-3");
    // Halves go to the even neighbour, so 2.5 becomes 2 while 3.5 becomes 4. Rounding halves up
    // would give 3-4.
    EXPECT_EQ(Rules::PositionKey(2.5f, 3.5f), "2-4");
    EXPECT_EQ(Rules::PositionKey(-1.0f, 3.0f), "-1-3");
    EXPECT_EQ(Rules::ParsePositionKey("4-1"), (std::pair{4, 1}));
    // Text that doesn't parse gives 0,0, which lies off the board because coordinates start at 1.
    EXPECT_EQ(Rules::ParsePositionKey("junk"), (std::pair{0, 0}));
    // The record runs through y within x, so a space sits at (x - 1) * 4 + (y - 1): 1-2 has index
    // 1 and 2-1 has index 4.
    const auto record = Rules::EmptyRecord();
    ASSERT_EQ(record.size(), 16u);
    EXPECT_EQ(record[1].Key, "1-2");
    EXPECT_EQ(record[4].Key, "2-1");
}

TEST(RulesTest, APlacementNeedsEveryNormalNeighbourToShareColourOrValue) {
    struct Case {
        const char* what;
        std::vector<BoardState> record;
        int x, y;
        DiceColor color;
        int value;
        bool allowed;
    };
    // Each normal neighbour is judged by itself. A red 3 fits between a red 5 and a blue 3,
    // matching one by colour and the other by value, but a blue 5 in place of the blue 3 refuses
    // it. The last row uses a wildcard, which has no neighbour rule to fail, so only the board's
    // edge can refuse it.
    const Case cases[] = {
        {"value matches", Board({{2, 2, B, 3}}), 2, 3, R, 3, true},
        {"colour matches", Board({{2, 2, R, 5}}), 2, 3, R, 3, true},
        {"neither matches", Board({{2, 2, B, 5}}), 2, 3, R, 3, false},
        {"each neighbour its own way", Board({{1, 2, R, 5}, {3, 2, B, 3}}), 2, 2, R, 3, true},
        {"one neighbour objects", Board({{1, 2, R, 5}, {3, 2, B, 5}}), 2, 2, R, 3, false},
        {"specials never object", Board({{1, 2, W, 0}, {3, 2, C, 2}}), 2, 2, G, 6, true},
        {"diagonals do not matter", Board({{1, 1, B, 5}}), 2, 2, R, 3, true},
        {"corner checks only two", Board({{2, 1, R, 1}, {1, 2, G, 3}}), 1, 1, R, 3, true},
        {"occupied refuses specials", Board({{2, 2, R, 3}}), 2, 2, W, 0, false},
        {"special anywhere empty", Board({{1, 2, R, 5}, {3, 2, B, 5}}), 2, 2, X, 0, true},
        {"off the board", Board({}), 0, 1, W, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::CanPlace(c.record, c.x, c.y, c.color, c.value), c.allowed) << c.what;
    }
    EXPECT_FALSE(Rules::CanPlace({}, 1, 1, W, 0)) << "before the first rebuild nothing fits";
}

TEST(RulesTest, FullLinesListColumnsThenRowsAndCountdownDiceHoldThemOpen) {
    // A column is one x with y from 1 to 4. The wildcard fills its space like any other die.
    const auto column = Board({{2, 1, R, 1}, {2, 2, B, 2}, {2, 3, W, 0}, {2, 4, G, 4}});
    EXPECT_EQ(Rules::FullLineSpaces(column),
              (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}, {2, 4}}));
    // The same column with a countdown die in place of the wildcard: all four spaces are taken,
    // yet the line doesn't count as full.
    const auto blocked = Board({{2, 1, R, 1}, {2, 2, B, 2}, {2, 3, C, 2}, {2, 4, G, 4}});
    EXPECT_TRUE(Rules::FullLineSpaces(blocked).empty());
    // Column 2 and row 3 are both full and meet at 2,3. The column fills indices 0 to 3 with the
    // crossing at 2, and the row fills 4 to 7 with the crossing at 5.
    auto cross = Board({{2, 1, R, 1},
                        {2, 2, B, 2},
                        {2, 3, R, 3},
                        {2, 4, G, 4},
                        {1, 3, R, 1},
                        {3, 3, R, 5},
                        {4, 3, G, 3}});
    const auto spaces = Rules::FullLineSpaces(cross);
    ASSERT_EQ(spaces.size(), 8u);  // the crossing space comes twice
    EXPECT_EQ(spaces[2], (std::pair{2, 3}));
    EXPECT_EQ(spaces[5], (std::pair{2, 3}));
}

TEST(RulesTest, SpecialMovesFollowValueThenColourAndMoreThanOneLine) {
    struct Case {
        const char* what;
        std::vector<Rules::Face> dice;
        bool clearAll;
        SpecialMoves move;
    };
    // The rows fix which rule wins. Four red fives share both value and colour and count as same
    // value. Seven dice, 4 + 4 with the crossing die once, are a row and a column even when all
    // are alike. A clear-all die cancels every special move, even with eight dice. Wildcards alone
    // have no colour or value to share, so they earn nothing.
    const Case cases[] = {
        {"red line with a wildcard",
         {{R, 1}, {R, 2}, {R, 3}, {W, 0}},
         false,
         SpecialMoves::SAME_COLOR},
        {"four fives", {{R, 5}, {B, 5}, {G, 5}, {R, 5}}, false, SpecialMoves::SAME_VALUE},
        {"four red fives", {{R, 5}, {R, 5}, {R, 5}, {R, 5}}, false, SpecialMoves::SAME_VALUE},
        {"mixed", {{R, 1}, {B, 2}, {G, 3}, {R, 4}}, false, SpecialMoves::NONE},
        {"four wildcards", {{W, 0}, {W, 0}, {W, 0}, {W, 0}}, false, SpecialMoves::NONE},
        {"seven dice", std::vector<Rules::Face>(7, {R, 1}), false, SpecialMoves::ROW_AND_COLUMN},
        {"clear-all on the board", std::vector<Rules::Face>(8, {R, 1}), true, SpecialMoves::NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::SpecialMoveOf(c.dice, c.clearAll), c.move) << c.what;
    }
}

TEST(RulesTest, TheGameIsLostOnlyWithoutRerollsAndWithoutAFit) {
    std::vector<Put> full;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            // The colours alternate like a chessboard and the value is the column number. What
            // matters for the first cases is only that no space is left empty.
            full.push_back({x, y, (x + y) % 2 ? R : B, x});
        }
    }
    auto fullBoard = Rules::EmptyRecord();
    for (const Put& p : full) {
        for (BoardState& s : fullBoard) {
            if (s.Key == Rules::PositionKey(static_cast<float>(p.x), static_cast<float>(p.y))) {
                s = {s.Key, true, p.color, p.value};
            }
        }
    }
    // One empty space at (2, 2) between a red 2 and a blue 4.
    const auto gap = Board({{1, 2, R, 2}, {3, 2, B, 4}, {2, 1, R, 4}, {2, 3, B, 2}});
    struct Case {
        const char* what;
        int rerolls;
        std::vector<Rules::Face> deck;
        std::vector<BoardState> record;
        bool lost;
    };
    // A remaining reroll keeps the game alive even on a full board. Without one, a wildcard can't
    // save a full board, since it still needs an empty space.
    const Case cases[] = {
        {"a reroll left", 1, {{G, 5}}, fullBoard, false},
        {"full board", 0, {{W, 0}}, fullBoard, true},
        {"wildcard fits the gap", 0, {{W, 0}}, gap, false},
        {"nothing fits the gap", 0, {{G, 5}, {B, 6}}, gap, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::IsLost(c.rerolls, c.deck, c.record), c.lost) << c.what;
    }
    // The last empty space (2, 2) lies between a red 2 and a blue 4, wildcards above and below.
    auto tight = fullBoard;
    for (BoardState& s : tight) {
        if (s.Key == "2-2") {
            s = {s.Key, false, DiceColor::NONE, 0};
        } else if (s.Key == "1-2") {
            s = {s.Key, true, R, 2};
        } else if (s.Key == "3-2") {
            s = {s.Key, true, B, 4};
        } else if (s.Key == "2-1" || s.Key == "2-3") {
            s = {s.Key, true, W, 0};
        }
    }
    // The green 5 shares nothing with either normal neighbour. The blue 6 matches the blue 4 but
    // not the red 2, and one refusal is enough.
    EXPECT_TRUE(Rules::IsLost(0, {{G, 5}, {B, 6}}, tight));
    // The red 4 fits: it shares red with the red 2 and the value with the blue 4.
    EXPECT_FALSE(Rules::IsLost(0, {{G, 5}, {R, 4}}, tight));
}

TEST(RulesTest, ChancesAndRangesFollowTheScore) {
    struct Case {
        int score;
        size_t colors;
        int maxValue;
        float wildcard;
        float countdown;
        bool clearAll;
        int deck;
    };
    // Many rows sit on either side of a step, such as 19 and 20, 24 and 25, or 149 and 150. The
    // wildcard chance falls by 0.0025 a point from 0.5 and stops at 0.02, reached at 192: 0.5 -
    // 0.48. The countdown chance is still 0 at 50, is 0.0225 at 51, and climbs by the same 0.0025
    // a point to its ceiling of 0.15 at 102.
    const Case cases[] = {
        {0, 3, 6, 0.5f, 0.0f, false, 3},        {19, 3, 6, 0.4525f, 0.0f, false, 3},
        {20, 4, 6, 0.45f, 0.0f, false, 3},      {24, 4, 6, 0.44f, 0.0f, false, 3},
        {25, 4, 6, 0.4375f, 0.0f, false, 4},    {40, 5, 6, 0.4f, 0.0f, false, 4},
        {50, 5, 6, 0.375f, 0.0f, false, 5},     {51, 5, 6, 0.3725f, 0.0225f, false, 5},
        {60, 6, 6, 0.35f, 0.045f, false, 5},    {75, 6, 6, 0.3125f, 0.0825f, false, 6},
        {99, 6, 6, 0.2525f, 0.1425f, false, 6}, {100, 6, 7, 0.25f, 0.145f, false, 6},
        {102, 6, 7, 0.245f, 0.15f, false, 6},   {149, 6, 7, 0.1275f, 0.15f, false, 6},
        {150, 6, 8, 0.125f, 0.15f, true, 6},    {192, 6, 8, 0.02f, 0.15f, true, 6},
        {200, 6, 9, 0.02f, 0.15f, true, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::AvailableColors(c.score).size(), c.colors) << c.score;
        EXPECT_EQ(Rules::MaxDiceValue(c.score), c.maxValue) << c.score;
        // The chances are floats worked out from the score, so they are compared within a
        // tolerance; the counts and limits must match exactly.
        EXPECT_NEAR(Rules::WildcardChance(c.score), c.wildcard, 1e-6f) << c.score;
        EXPECT_NEAR(Rules::CountdownChance(c.score), c.countdown, 1e-6f) << c.score;
        EXPECT_EQ(Rules::ClearAllAllowed(c.score), c.clearAll) << c.score;
        EXPECT_EQ(Rules::DeckSize(c.score), c.deck) << c.score;
    }
    EXPECT_EQ(Rules::AvailableColors(40)[3], DiceColor::PURPLE);  // green comes before purple
    EXPECT_EQ(Rules::CountdownBase(51), 1);
    EXPECT_EQ(Rules::CountdownBase(200), 5);
}

TEST(RulesTest, SlotsDivideASpanHalfAUnitWiderThanTheScreen) {
    // The span is 6.5 + 0.5 = 7, and n slots split it into n + 1 equal gaps. Three slots give gaps
    // of 7 / 4 = 1.75, so the first lies at -3.5 + 1.75 = -1.75 and the middle one at 0.
    EXPECT_NEAR(Rules::SlotX(0, 3, 6.5f), -1.75f, 1e-6f);
    EXPECT_NEAR(Rules::SlotX(1, 3, 6.5f), 0.0f, 1e-6f);
    EXPECT_NEAR(Rules::SlotX(2, 3, 6.5f), 1.75f, 1e-6f);
    for (int i = 0; i < 6; ++i) {
        // Six slots give gaps of 7 / 7 = 1, from -2.5 up to 2.5.
        EXPECT_NEAR(Rules::SlotX(i, 6, 6.5f), -2.5f + static_cast<float>(i), 1e-6f);
    }
}

TEST(RulesTest, AClearTakesEachDieOnceOrTheWholeBoardBesideAClearAllDie) {
    // A full column and a full row crossing at 1,1: seven dice, the crossing one once.
    const auto cross = Board({{1, 1, R, 1},
                              {1, 2, R, 2},
                              {1, 3, R, 3},
                              {1, 4, R, 4},
                              {2, 1, B, 1},
                              {3, 1, G, 1},
                              {4, 1, R, 5},
                              {3, 3, G, 6}});
    const auto spaces = Rules::ClearedSpaces(cross);
    EXPECT_EQ(spaces.size(), 7u);
    EXPECT_EQ(spaces.front(), (std::pair{1, 1}));
    EXPECT_EQ(std::count(spaces.begin(), spaces.end(), std::pair{3, 3}), 0);
    // A clear-all die takes every die, countdown dice too, full line or not.
    const auto all = Board({{2, 2, X, 0}, {4, 4, C, 3}, {1, 3, G, 2}});
    EXPECT_EQ(Rules::ClearedSpaces(all).size(), 3u);
    EXPECT_TRUE(Rules::ClearedSpaces(Board({{2, 2, R, 1}})).empty());

    struct Reward {
        SpecialMoves move;
        int multiplier, rerolls;
    };
    // Only a row and a column together give back a reroll. The special moves on a single line
    // double the points and nothing more.
    for (const Reward r :
         {Reward{SpecialMoves::NONE, 1, 0}, Reward{SpecialMoves::SAME_VALUE, 2, 0},
          Reward{SpecialMoves::SAME_COLOR, 2, 0}, Reward{SpecialMoves::ROW_AND_COLUMN, 3, 1}}) {
        EXPECT_EQ(Rules::MultiplierOf(r.move), r.multiplier) << Enums::Name(r.move);
        EXPECT_EQ(Rules::RerollBonusOf(r.move), r.rerolls) << Enums::Name(r.move);
    }
    // The arguments are the score, the dice cleared and the multiplier: 10 + 4 * 3 = 22.
    EXPECT_EQ(Rules::AddScore(10, 4, 3), 22);
    // One die at triple would pass the maximum by two, so the score stops at the maximum.
    EXPECT_EQ(Rules::AddScore(Const::MAX_SCORE - 1, 1, 3), Const::MAX_SCORE);
}

TEST(RulesTest, ADeckRollsFromItsStreamAloneWithFacesFreeOfTheBoardAndOfEachOther) {
    // The same stream state gives the same deck; the global generator plays no part.
    platform::RandomEngine a(42), b(42);
    platform::Random::Seed(1);
    const auto first = Rules::RollDeck(a, 60, {});
    // The global generator gets another seed and an extra draw between the two rolls. If RollDeck
    // drew from it, the second deck would be likely to differ from the first.
    platform::Random::Seed(2);
    platform::Random::Value();
    const auto second = Rules::RollDeck(b, 60, {});
    ASSERT_EQ(first.size(), 5u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].face, second[i].face) << i;
    }

    // Seventeen of the eighteen faces at score 0 on the board (a die a face, whatever the
    // board's size) and a wildcard: the first die takes the last free face, the next find none
    // and say so after every draw they may make.
    std::vector<Rules::Face> present{{W, 0}};
    for (const DiceColor c : {R, B, G}) {
        for (int v = 1; v <= 6; ++v) {
            present.push_back({c, v});
        }
    }
    present.erase(present.begin() + 5);  // red 5 stays free
    // With one face free the outcome can't depend on the seed; several streams show that the
    // search finds that face wherever it starts.
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        platform::RandomEngine stream(seed);
        const auto deck = Rules::RollDeck(stream, 0, present);
        EXPECT_EQ(deck[0].face, (Rules::Face{R, 5})) << seed;
        EXPECT_FALSE(deck[0].noFreeFace);
        // The first die's red 5 counts as taken for the rest of the deck, so each later die uses
        // up all its draws and reports that no face was free.
        for (size_t i = 1; i < deck.size(); ++i) {
            EXPECT_TRUE(deck[i].noFreeFace) << seed;
            EXPECT_EQ(deck[i].draws, Rules::MAX_FACE_DRAWS);
        }
    }

    // One wildcard or clear-all at a time: none is drawn while one is present.
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        platform::RandomEngine stream(seed);
        const auto deck = Rules::RollDeck(stream, 160, {{W, 0}, {X, 0}});
        for (const Rules::Roll& r : deck) {
            EXPECT_NE(r.face.color, W);
            EXPECT_NE(r.face.color, X);
        }
    }
}

}  // namespace
