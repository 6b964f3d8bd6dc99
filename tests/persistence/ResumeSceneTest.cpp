// Resuming the running game in the real scenes. A game is stored before its clear is scored and
// before it is found lost, so a resumed game runs the checks that follow a placement before play:
// a full line goes with its popup and points, a game with nothing left to do is over, and any
// other game comes back exactly as it was stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/Rules.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "support/GameSceneFixture.h"

using Enums::DiceColor;
using Enums::State;

namespace {

class ResumeSceneTest : public testsupport::GameSceneFixture {
protected:
    int Starts(const std::string& state) const {
        const auto starts = StateOps("start");
        return static_cast<int>(std::count(starts.begin(), starts.end(), state));
    }
};

struct Space {
    int x, y;
    DiceColor color;
    int value;
};

SessionData Stored(int score, int rerolls, const std::vector<Space>& board,
                   std::vector<UnplacedState> deck) {
    SessionData data;
    data.Score = score;
    data.Rerolls = rerolls;
    data.State = Rules::EmptyRecord();
    for (const Space& s : board) {
        const std::string key = Board::GetPositionKey(s.x, s.y);
        *std::find_if(data.State.begin(), data.State.end(), [&](const BoardState& b) {
            return b.Key == key;
        }) = BoardState{key, true, s.color, s.value};
    }
    data.Unplaced = std::move(deck);
    return data;
}

// Every space taken and a countdown die on the diagonal, so no line is full and nothing fits.
std::vector<Space> FullBoardWithoutALine() {
    std::vector<Space> board;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            // Countdown dice of a value the game deals at the stored score of 40 (at most 4).
            board.push_back(x == y ? Space{x, y, DiceColor::COUNTDOWN, 4}
                                   : Space{x, y, (x + y) % 2 ? DiceColor::RED : DiceColor::BLUE,
                                           x * y % 6 + 1});
        }
    }
    return board;
}

struct ResumeCase {
    const char* name;
    SessionData stored;
    int score;
    State top;
    size_t placed;
    int shatters;  // starts of WAIT_FOR_SHATTER before play
};

TEST_F(ResumeSceneTest, AResumedGameRunsTheChecksOfAPlacementBeforePlay) {
    const ResumeCase cases[] = {
        {"a full column of one colour goes, at double points",
         Stored(3, 3,
                {{1, 1, DiceColor::RED, 5},
                 {1, 2, DiceColor::RED, 3},
                 {1, 3, DiceColor::RED, 1},
                 {1, 4, DiceColor::RED, 2},
                 {3, 3, DiceColor::GREEN, 4}},
                {{1, DiceColor::GREEN, 1}, {2, DiceColor::BLUE, 2}}),
         3 + 2 * 4, State::PLAY, 1, 1},
        {"a clear-all die takes the board, a point a die",
         Stored(6, 1,
                {{1, 1, DiceColor::CLEAR_ALL, 0},
                 {2, 3, DiceColor::GREEN, 3},
                 {4, 4, DiceColor::COUNTDOWN, 2}},
                {{0, DiceColor::RED, 1}}),
         6 + 3, State::PLAY, 0, 1},
        {"no reroll and nothing fits: the game is over",
         Stored(40, 0, FullBoardWithoutALine(), {{0, DiceColor::WILDCARD, 0}}), 40,
         State::GAME_OVER, 16, 0},
        {"nothing to clear and a move left: play goes on",
         Stored(5, 0, {{2, 2, DiceColor::BLUE, 6}, {3, 2, DiceColor::BLUE, 1}},
                {{0, DiceColor::RED, 6}, {2, DiceColor::PURPLE, 3}}),
         5, State::PLAY, 2, 0},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Close();
        trace.lines.clear();
        std::filesystem::remove(dir.File("save.dat"));
        WriteStoredGame(c.stored);

        Launch();
        Run("until " + std::string(Enums::Name(c.top)) + "\nframes 2");
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ(Game().Score, c.score);
        EXPECT_EQ(DicePooler::Instance->GetPlaced().size(), c.placed);
        EXPECT_EQ(Starts("WAIT_FOR_SHATTER"), c.shatters);
        if (c.top == State::GAME_OVER) {
            // Ended as any lost game ends: the score kept as the best, the stored game gone.
            EXPECT_FALSE(ReadStoredGame().has_value());
            EXPECT_EQ(SaveManager::Instance->Data.HighScore, c.score);
            EXPECT_EQ(Board::Instance->State(), c.stored.State);
            continue;
        }
        EXPECT_EQ(Deck::Instance->Rerolls, c.stored.Rerolls);
        ASSERT_EQ(DicePooler::Instance->GetUnplaced().size(), c.stored.Unplaced.size());
        const auto stored = ReadStoredGame();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Score, c.score);
        EXPECT_EQ(stored->State, Board::Instance->State());
        if (c.shatters == 0) {
            EXPECT_EQ(Board::Instance->State(), c.stored.State);
            EXPECT_EQ(stored->Unplaced, c.stored.Unplaced);
        }
    }
}

TEST_F(ResumeSceneTest, ClosedDuringThePopupTheLineGoesWithItsPointsAtTheResume) {
    LaunchToPlay(2);
    Game().Score = 3;
    for (int y = 1; y <= 3; ++y) {
        PutOnBoard(1, y, y == 2 ? DiceColor::BLUE : DiceColor::RED, 5);
    }
    SetFace(DeckDie(0), DiceColor::GREEN, 5);
    SetFace(DeckDie(1), DiceColor::GREEN, 1);
    SetFace(DeckDie(2), DiceColor::BLUE, 2);
    Rebuild();
    Run("drag deck:0 board:1,4\nuntil WAIT_FOR_POPUP\nframes 30");
    ASSERT_EQ(Game().ScoreMultiplier, 2);
    Close();  // killed while the popup shows, before a point was scored

    trace.lines.clear();
    Launch(4);
    Run("until PLAY");
    EXPECT_EQ(Starts("WAIT_FOR_POPUP"), 1);
    EXPECT_EQ(Game().Score, 3 + 2 * 4);
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    for (int y = 1; y <= 4; ++y) {
        EXPECT_FALSE(Rules::Find(Board::Instance->State(), Board::GetPositionKey(1, y))->HasDice);
    }
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(deck.size(), 2u);
    EXPECT_EQ(deck[0]->DeckIndex, 1);
    EXPECT_EQ(deck[0]->Color, DiceColor::GREEN);
    EXPECT_EQ(deck[0]->Value, 1);
    EXPECT_EQ(deck[1]->DeckIndex, 2);
}

TEST_F(ResumeSceneTest, AnEmptyStoredDeckIsRolledAfterTheClearForTheScoreItMakes) {
    // 23 points and a full column of one value: 31 after the clear, a deck of four, not three.
    WriteStoredGame(Stored(23, 2,
                           {{2, 1, DiceColor::BLUE, 6},
                            {2, 2, DiceColor::GREEN, 6},
                            {2, 3, DiceColor::RED, 6},
                            {2, 4, DiceColor::PURPLE, 6},
                            {4, 1, DiceColor::GREEN, 2}},
                           {}));
    Launch();
    Run("until PLAY");
    ASSERT_EQ(Game().Score, 23 + 2 * 4);
    EXPECT_FALSE(SessionManager::Instance->HasSession);
    EXPECT_EQ(Deck::Instance->Rerolls, 2);
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(deck.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(deck[static_cast<size_t>(i)]->DeckIndex, i);
    }
    EXPECT_EQ(Starts("ROLL_DICE"), 1);
    const auto stored = ReadStoredGame();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Unplaced.size(), 4u);
}

}  // namespace
