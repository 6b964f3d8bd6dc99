// The shared helpers, and the numbers and names of the enumerations that leave the program
// (stored die colours, analytics texts, state names in scripts).
#include "game/Util.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <vector>

#include "game/Enums.h"
#include "platform/core/Random.h"

namespace {

using Enums::DiceColor;
using Enums::State;

// The table holds ten colours. Seven are expected not to be special, NONE among them, so an empty
// die must not count as special either.
TEST(UtilTest, OnlyWildcardCountdownAndClearAllAreSpecial) {
    struct Case {
        DiceColor color;
        bool special;
    };
    const Case cases[] = {
        {DiceColor::NONE, false},     {DiceColor::RED, false},     {DiceColor::BLUE, false},
        {DiceColor::PURPLE, false},   {DiceColor::GREEN, false},   {DiceColor::ORANGE, false},
        {DiceColor::BLACK, false},    {DiceColor::WILDCARD, true}, {DiceColor::COUNTDOWN, true},
        {DiceColor::CLEAR_ALL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Enums::Name(c.color));
        EXPECT_EQ(Util::IsSpecialDice(c.color), c.special);
    }
}

// Comparing addresses rather than values means RandomEntry must return a reference into the list
// itself; a copy holding 7 would fail.
TEST(UtilTest, RandomEntryOfOneElementListIsThatElement) {
    const std::vector<int> list = {7};
    // Fifty draws from each of three seeds make sure the index stays at 0 whatever the generator
    // yields.
    for (const uint64_t seed : {0ull, 1ull, 2024ull}) {
        platform::Random::Seed(seed);
        for (int draw = 0; draw < 50; ++draw) {
            EXPECT_EQ(&Util::RandomEntry(list), &list.front());
        }
    }
}

TEST(UtilTest, RandomEntryReachesEveryElementEvenly) {
    const std::vector<DiceColor> list = {DiceColor::RED,   DiceColor::BLUE,   DiceColor::PURPLE,
                                         DiceColor::GREEN, DiceColor::ORANGE, DiceColor::BLACK};
    // A fixed seed gives the same draws on each run, so the bound below cannot fail now and then
    // by bad luck.
    platform::Random::Seed(12345);
    // Counted by address: the result is an element of the list itself, not a copy.
    std::map<const DiceColor*, int> counts;
    // Six colours share 600 draws, so a fair share is 100 and each must be drawn more than 600 /
    // 12 = 50 times.
    const int draws = 600;
    for (int draw = 0; draw < draws; ++draw) {
        ++counts[&Util::RandomEntry(list)];
    }
    for (const DiceColor& entry : list) {
        SCOPED_TRACE(Enums::Name(entry));
        EXPECT_GT(counts[&entry], draws / 12);  // half the fair share leaves room for chance
    }
    // Looking up an undrawn colour above adds it with a count of 0, so a seventh key can only be
    // an address outside the list.
    EXPECT_EQ(counts.size(), list.size());
}

TEST(UtilTest, StoredDiceColorNumbersReadBackAsTheirColours) {
    struct Case {
        int32_t stored;
        DiceColor color;
        std::string_view name;
    };
    const Case cases[] = {
        {0, DiceColor::NONE, "NONE"},
        {4, DiceColor::GREEN, "GREEN"},
        {7, DiceColor::WILDCARD, "WILDCARD"},
        {9, DiceColor::CLEAR_ALL, "CLEAR_ALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Casting the raw number pins the enum's numbering: reordering its members would make old
        // files load as other colours.
        EXPECT_EQ(static_cast<DiceColor>(c.stored), c.color);
        EXPECT_EQ(Enums::Name(static_cast<DiceColor>(c.stored)), c.name);
    }
    // A corrupt file's number names nothing rather than a neighbour.
    EXPECT_EQ(Enums::Name(static_cast<DiceColor>(10)), "");
    EXPECT_EQ(Enums::Name(static_cast<DiceColor>(-1)), "");
}

TEST(UtilTest, NamesLeavingTheProgramAreTheMemberNames) {
    EXPECT_EQ(Enums::Name(Enums::SpecialMoves::NONE), "NONE");
    EXPECT_EQ(Enums::Name(Enums::SpecialMoves::SAME_VALUE), "SAME_VALUE");
    EXPECT_EQ(Enums::Name(Enums::SpecialMoves::SAME_COLOR), "SAME_COLOR");
    EXPECT_EQ(Enums::Name(Enums::SpecialMoves::ROW_AND_COLUMN), "ROW_AND_COLUMN");
    // Starting from the number pins the scene's position as well as its name.
    EXPECT_EQ(Enums::Name(static_cast<Enums::Scene>(2)), "TUTORIAL_1");
    EXPECT_EQ(Enums::Name(static_cast<Enums::Scene>(5)), "TUTORIAL_4");
    EXPECT_EQ(Enums::Name(Enums::Palette::COLORBLIND), "COLORBLIND");
}

TEST(UtilTest, EveryStateNameParsesBackToItsState) {
    // The walk relies on the states being numbered without gaps from UNKNOWN to LOAD_SCENE; a
    // state added after LOAD_SCENE needs a new upper bound here.
    for (int32_t value = static_cast<int32_t>(State::UNKNOWN);
         value <= static_cast<int32_t>(State::LOAD_SCENE); ++value) {
        const auto state = static_cast<State>(value);
        SCOPED_TRACE(value);
        EXPECT_FALSE(Enums::Name(state).empty());
        EXPECT_EQ(Enums::ParseState(Enums::Name(state)), state);
    }
    // The round trip would also pass with consistently misspelt names, so one name is checked as
    // literal text.
    EXPECT_EQ(Enums::ParseState("CHECK_CLEAR"), State::CHECK_CLEAR);
}

TEST(UtilTest, ParseStateRejectsTextThatIsNoStateName) {
    // The match must be exact: other case, a space on either side and a mere prefix of CHECK_CLEAR
    // are refused.
    for (const std::string_view text : {"", "play", "PLAY ", " PLAY", "CHECK", "NOT_A_STATE"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Enums::ParseState(text), std::nullopt);
    }
}

}  // namespace
