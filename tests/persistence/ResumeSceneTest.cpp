// Resuming the running game in the real scenes: the app closed in the middle of a clear comes
// back before that clear, and a game stored with an empty deck rolls a fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/Rules.h"
#include "persistence/SessionManager.h"
#include "support/GameSceneFixture.h"

using Enums::DiceColor;
using Enums::State;

namespace {

class ResumeSceneTest : public testsupport::GameSceneFixture {};

TEST_F(ResumeSceneTest, ClosedDuringThePopupTheGameComesBackWithTheFullLineAndWithoutItsPoints) {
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
    Close();  // killed while the popup shows

    Launch(4);
    Run("until PLAY");
    EXPECT_EQ(Game().Score, 3);
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    const auto column = [](int y) {
        return *Rules::Find(Board::Instance->State(), Board::GetPositionKey(1, y));
    };
    EXPECT_EQ(column(1), (BoardState{"1-1", true, DiceColor::RED, 5}));
    EXPECT_EQ(column(2), (BoardState{"1-2", true, DiceColor::BLUE, 5}));
    EXPECT_EQ(column(3), (BoardState{"1-3", true, DiceColor::RED, 5}));
    EXPECT_EQ(column(4), (BoardState{"1-4", true, DiceColor::GREEN, 5}));
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(deck.size(), 2u);
    EXPECT_EQ(deck[0]->DeckIndex, 1);
    EXPECT_EQ(deck[1]->DeckIndex, 2);
    EXPECT_EQ(deck[0]->Color, DiceColor::GREEN);
    EXPECT_EQ(deck[0]->Value, 1);

    // The line goes, with its popup and its points, at the next drop's check.
    const size_t mark = Mark();
    Run("tap deck:1\nuntil WAIT_FOR_POPUP\nuntil PLAY");
    EXPECT_EQ(Game().Score, 3 + 2 * 4);
    EXPECT_FALSE(column(1).HasDice);
    const auto starts = StateOps("start", mark);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "WAIT_FOR_SHATTER"), 1);
}

TEST_F(ResumeSceneTest, AGameStoredWithAnEmptyDeckRollsAFreshOne) {
    SessionData stored;
    stored.Score = 4;
    stored.Rerolls = 2;
    stored.State = Rules::EmptyRecord();
    stored.State[0] = {"1-1", true, DiceColor::BLUE, 6};
    stored.State[5] = {"2-2", true, DiceColor::GREEN, 2};
    WriteStoredGame(stored);

    Launch();
    Run("until PLAY");
    EXPECT_FALSE(SessionManager::Instance->HasSession);
    EXPECT_EQ(Game().Score, 4);
    EXPECT_EQ(Deck::Instance->Rerolls, 2);
    EXPECT_EQ(Board::Instance->State(), stored.State);
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(deck.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(deck[static_cast<size_t>(i)]->DeckIndex, i);
    }
    // The restore finds nothing to put back; the check below it then rolls as for any empty deck.
    const auto starts = StateOps("start");
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "ROLL_DICE"), 2);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "CHECK_ROLL"), 3);
    const auto stored2 = ReadStoredGame();
    ASSERT_TRUE(stored2.has_value());
    EXPECT_EQ(stored2->Unplaced.size(), 3u);
}

TEST_F(ResumeSceneTest, AStoredClearAllDieWaitsForTheNextDrop) {
    SessionData stored;
    stored.Score = 6;
    stored.Rerolls = 1;
    stored.State = Rules::EmptyRecord();
    stored.State[0] = {"1-1", true, DiceColor::CLEAR_ALL, 0};
    stored.State[6] = {"2-3", true, DiceColor::GREEN, 3};
    stored.State[15] = {"4-4", true, DiceColor::COUNTDOWN, 2};
    stored.Unplaced = {{0, DiceColor::RED, 1}};
    WriteStoredGame(stored);

    Launch();
    Run("until PLAY\nframes 10");
    EXPECT_EQ(Board::Instance->State(), stored.State);
    EXPECT_EQ(Game().Score, 6);

    // A drop that goes home is a drop all the same: its check clears the board, a point a die.
    Run("tap deck:0\nuntil WAIT_FOR_SHATTER\nuntil PLAY");
    EXPECT_EQ(Game().Score, 6 + 3);
    EXPECT_TRUE(DicePooler::Instance->GetPlaced().empty());
}

}  // namespace
