// The board in the real game scene: full lines and clear-all dice shattering one die after
// another for their points at the popup's multiplier, countdown dice counting placements, and
// the lose check ending the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/Const.h"
#include "game/Rules.h"
#include "persistence/SaveManager.h"
#include "platform/core/Time.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "presentation/BoardCorner.h"
#include "presentation/BoardEdge.h"
#include "support/GameSceneFixture.h"
#include "ui/UIButton.h"

using Enums::DiceColor;
using Enums::SpecialMoves;
using Enums::State;

namespace {

// Lays dice out by hand in the real game scene, makes one move with scripted touches and compares
// what the game did with a table. SetUpPosition builds the position; WatchBursts then follows the
// dice frame by frame, while the sounds, state changes and analytics are read back from the trace.
// Those readers count from a mark, which has to be taken after the set-up and before the move, or
// lines from the set-up would be counted too. The tables that play moves launch and close a game
// for each case.
constexpr DiceColor R = DiceColor::RED, B = DiceColor::BLUE, G = DiceColor::GREEN,
                    W = DiceColor::WILDCARD, C = DiceColor::COUNTDOWN, X = DiceColor::CLEAR_ALL;

// One die of a position. Board spaces run from 1 to 4 both ways; the tables give wildcard and
// clear-all dice the value 0.
struct Put {
    int x, y;
    DiceColor color;
    int value;
};

class BoardSceneTest : public testsupport::GameSceneFixture {
protected:
    // Lays the dice on the board and gives deck slot 0 this face; the other two deck dice get
    // plain faces, so no second wildcard or clear-all is about.
    std::vector<Dice*> SetUpPosition(const std::vector<Put>& board, DiceColor color, int value) {
        // Returned in the order of the given list, so a caller can match die i to entry i of its
        // table.
        std::vector<Dice*> dice;
        for (const Put& p : board) {
            dice.push_back(PutOnBoard(p.x, p.y, p.color, p.value));
        }
        // Slot 0 holds the die the tests go on to drag or tap.
        SetFace(DeckDie(0), color, value);
        SetFace(DeckDie(1), DiceColor::GREEN, 6);
        SetFace(DeckDie(2), DiceColor::BLUE, 6);
        // Comes last, after all dice and faces are in place.
        Rebuild();
        return dice;
    }

    struct Burst {
        float time;
        int points;   // what the burst added to the score
        Dice* which;  // the die that went
    };
    // Runs frames until PLAY, noting each die of `watched` as it bursts and what the score and
    // the multiplier did meanwhile.
    std::vector<Burst> WatchBursts(std::vector<Dice*> watched, std::vector<int>& multipliers) {
        std::vector<Burst> bursts;
        // Moves along with each burst, so a burst is credited with its own gain. Going from 2 to 5
        // to 8 gives two bursts of 3 points.
        int score = Game().Score;
        // The move must already have taken the game out of PLAY; if PLAY is on top at the start,
        // nothing is watched and both lists stay empty.
        while (Top() != State::PLAY) {
            // Noted before the frame runs, because the frame that brings PLAY back also resets the
            // multiplier.
            multipliers.push_back(Game().ScoreMultiplier);
            Frame();
            for (auto it = watched.begin(); it != watched.end();) {
                // A die counts as burst once its object is inactive. If two went in one frame, the
                // first in the list would get all the points and the second 0.
                if ((*it)->GetGameObject().ActiveSelf()) {
                    ++it;
                    continue;
                }
                bursts.push_back({platform::Time::TimeSinceStart(), Game().Score - score, *it});
                score = Game().Score;
                // Removing the die means it is noted once; erase gives the next position, so the
                // loop does not step forward here.
                it = watched.erase(it);
            }
            // Ends a clear that hangs. It counts the engine's frames since its start, not those of
            // this call. ADD_FAILURE is used because ASSERT cannot leave a function that returns a
            // value.
            if (platform::Time::FrameCount() > 100'000u) {
                ADD_FAILURE() << "PLAY never came back";
                break;
            }
        }
        return bursts;
    }

    // The special moves reported since a mark, which is an index into the trace lines. The lookups
    // have defaults, so lines without these keys are passed over.
    std::vector<std::string> AnalyticsMoves(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < trace.lines.size(); ++i) {
            const auto& l = trace.lines[i];
            if (l.value("trace", "") == "analytics" &&
                l.value("event", "") == "recordSpecialMove") {
                out.push_back(l["params"]["specialMove"]);
            }
        }
        return out;
    }
};

TEST_F(BoardSceneTest, WorldPointsMapToTheSpaceBelowAndLeftOfALineBetweenSpaces) {
    LaunchToPlay();
    struct Case {
        float x, y;
        int boardX, boardY;
    };
    // The expected spaces follow rounding up after adding 2: -1.0 gives 1, -0.99 gives 1.01 and so
    // 2, and 2.01 gives 4.01 and so 5. A point exactly on a line thus belongs to the lower space.
    for (const Case c :
         {Case{-1.0f, -1.0f, 1, 1}, Case{-0.99f, -1.0f, 2, 1}, Case{1.5f, 1.5f, 4, 4},
          Case{-2.0f, 0.2f, 0, 3}, Case{2.01f, -2.0f, 5, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const platform::Vec3 b = Board::Instance->GetBoardPosition({c.x, c.y, 0.0f});
        EXPECT_EQ(
            b, (platform::Vec3{static_cast<float>(c.boardX), static_cast<float>(c.boardY), 0.0f}));
        // 0 and 5 are the spaces just outside the board, where a die must be refused.
        const bool onBoard = c.boardX >= 1 && c.boardX <= 4 && c.boardY >= 1 && c.boardY <= 4;
        EXPECT_EQ(Board::Instance->CanPlaceDice({c.x, c.y, 0.0f}, DeckDie(0)), onBoard);
    }
}

// Each case drops one die and checks which dice burst, in what order, for how many points and how
// far apart. The score, rerolls, announcement and board record are checked afterwards.
TEST_F(BoardSceneTest, ClearsScoreEachDieAsItBurstsAtThePopupsMultiplier) {
    struct Case {
        const char* what;
        std::vector<Put> board;
        Put drop;
        // The spaces in the order their dice burst (the dropped die's space included).
        std::vector<std::pair<int, int>> order;
        SpecialMoves move;
        // Also the points of each burst die: a column and row crossing has 7 dice at 3 each, so 21
        // points.
        int multiplier;
        int rerollsGained;
    };
    const Case cases[] = {
        {"a plain column",
         {{1, 1, R, 1}, {1, 2, R, 2}, {1, 3, B, 2}},
         {1, 4, B, 3},
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
         SpecialMoves::NONE,
         1,
         0},
        {"a column of one value",
         {{1, 1, R, 5}, {1, 2, B, 5}, {1, 3, G, 5}},
         {1, 4, R, 5},
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
         SpecialMoves::SAME_VALUE,
         2,
         0},
        {"a row of one colour and a wildcard",
         {{1, 2, R, 1}, {2, 2, R, 2}, {4, 2, R, 3}},
         {3, 2, W, 0},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}},
         SpecialMoves::SAME_COLOR,
         2,
         0},
        // The crossing die bursts at its place among the column's dice and only once.
        {"a column and a row crossing",
         {{1, 1, R, 1}, {1, 2, R, 2}, {1, 3, R, 3}, {2, 4, R, 4}, {3, 4, R, 5}, {4, 4, R, 6}},
         {1, 4, R, 1},
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}},
         SpecialMoves::ROW_AND_COLUMN,
         3,
         1},
        {"two parallel rows",
         {{1, 1, R, 1},
          {2, 1, R, 2},
          {3, 1, R, 3},
          {4, 1, R, 4},
          {1, 2, B, 1},
          {2, 2, B, 2},
          {3, 2, B, 3}},
         {4, 2, B, 4},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}},
         SpecialMoves::ROW_AND_COLUMN,
         3,
         1},
        // Every placed die goes, in pool order (the deck's dice came first), countdown dice
        // included; a full line beside it changes nothing.
        {"a clear-all die",
         {{1, 1, R, 5}, {1, 2, B, 5}, {1, 3, G, 5}, {3, 3, C, 3}, {4, 1, R, 2}},
         {1, 4, X, 0},
         {{1, 4}, {1, 1}, {1, 2}, {1, 3}, {3, 3}, {4, 1}},
         SpecialMoves::NONE,
         1,
         0},
        {"a column held open by a countdown die",
         {{1, 1, R, 1}, {1, 2, C, 5}, {1, 3, R, 3}},
         {1, 4, R, 4},
         {},
         SpecialMoves::NONE,
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchNewGame();
        // Starting from 2 and not 0 shows that a clear adds to the score instead of setting it.
        Game().Score = 2;
        std::vector<Dice*> board = SetUpPosition(c.board, c.drop.color, c.drop.value);
        // The pointer is kept from before the drag, since the die leaves the deck with the move.
        Dice* dropped = DeckDie(0);
        std::vector<Dice*> watched = board;
        watched.push_back(dropped);
        // Finds the die the test put on a space. An unknown space gives null, which matches no
        // burst, so a mistake in the table fails.
        const auto dieOn = [&](std::pair<int, int> space) -> Dice* {
            if (space == std::pair{c.drop.x, c.drop.y}) {
                return dropped;
            }
            for (size_t i = 0; i < c.board.size(); ++i) {
                if (space == std::pair{c.board[i].x, c.board[i].y}) {
                    return board[i];
                }
            }
            return nullptr;
        };
        const size_t mark = Mark();

        Run("drag deck:0 board:" + std::to_string(c.drop.x) + "," + std::to_string(c.drop.y));
        // Without a landed die the checks below would be about nothing, so the test stops here.
        ASSERT_TRUE(dropped->Placed);
        std::vector<int> multipliers;
        const std::vector<Burst> bursts = WatchBursts(watched, multipliers);

        // An ASSERT, because the loop indexes both lists by the same number.
        ASSERT_EQ(bursts.size(), c.order.size());
        for (size_t i = 0; i < bursts.size(); ++i) {
            EXPECT_EQ(bursts[i].which, dieOn(c.order[i])) << "burst " << i;
            EXPECT_EQ(bursts[i].points, c.multiplier) << "burst " << i;
            if (i > 0) {
                // One after another, DICE_SHATTER_DELAY apart. A die whose shatter starts
                // inside its own update begins counting a frame after the others, and summing
                // frame times can cost another frame.
                EXPECT_NEAR(bursts[i].time - bursts[i - 1].time, 0.15f, 2.01f / 60.0f)
                    << "burst " << i;
            }
        }
        // For the two parallel rows: 2 + 3 * 8 = 26. The case where nothing bursts stays at 2.
        EXPECT_EQ(Game().Score, 2 + c.multiplier * static_cast<int>(c.order.size()));
        // A new game has 3 rerolls; the cases with more than one line gain one and end at 4.
        EXPECT_EQ(Deck::Instance->Rerolls, 3 + c.rerollsGained);
        // The highest value seen is compared, since the multiplier may change while the clear is
        // under way.
        const int highest = *std::max_element(multipliers.begin(), multipliers.end());
        EXPECT_EQ(highest, c.multiplier);
        EXPECT_EQ(Game().ScoreMultiplier, 1) << "PLAY resets the multiplier";
        // A special move is announced by the popup; any other clear has none.
        const auto moves = AnalyticsMoves(mark);
        const auto sounds = Sounds(mark);
        if (c.move == SpecialMoves::NONE) {
            EXPECT_TRUE(moves.empty());
        } else {
            EXPECT_EQ(moves, (std::vector<std::string>{std::string(Enums::Name(c.move))}));
        }
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Popup"),
                  c.move == SpecialMoves::NONE ? 0 : 1);
        // After the clear the record has none of the burst dice and the check found nothing more.
        for (const auto& space : c.order) {
            const BoardState* s = Rules::Find(Board::Instance->State(),
                                              Board::GetPositionKey(space.first, space.second));
            ASSERT_NE(s, nullptr);
            EXPECT_FALSE(s->HasDice);
        }
        const auto starts = StateOps("start", mark);
        // One check follows the drop. A clear is followed by a second check, which finds nothing;
        // without a clear there is just the first.
        EXPECT_EQ(std::count(starts.begin(), starts.end(), "CHECK_CLEAR"), c.order.empty() ? 1 : 2);
        Close();
    }
}

// Drops one die beside countdown dice and checks their values, the sounds and the score. The last
// case drops outside the board, so no landing takes place and nothing may count down.
TEST_F(BoardSceneTest, CountdownDiceCountDownOnEveryLandingButTheirOwn) {
    struct Case {
        const char* what;
        std::vector<Put> countdowns;  // on the board
        DiceColor color;              // the dropped die
        int value;
        const char* to;
        // In the order of the countdowns list. 0 stands for a die that is gone, not for a face
        // showing 0.
        std::vector<int> after;  // the board countdowns' values after the move, 0 for burst
        // In these cases the tick is heard when a countdown die is left standing after counting: 3
        // going to 2 ticks, while a lone 1 that bursts does not.
        bool tick;
    };
    const Case cases[] = {
        {"one at 1 and one at 3", {{4, 4, C, 1}, {4, 1, C, 3}}, R, 2, "board:1,1", {0, 2}, true},
        {"a single one at 1 bursts in silence", {{4, 4, C, 1}}, R, 2, "board:1,1", {0}, false},
        {"placing a countdown die", {{4, 4, C, 2}}, C, 4, "board:1,1", {1}, true},
        {"a drop that goes home", {{4, 4, C, 2}}, R, 2, "0 4.5", {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchNewGame();
        const std::vector<Dice*> countdowns = SetUpPosition(c.countdowns, c.color, c.value);
        Dice* dropped = DeckDie(0);
        const size_t mark = Mark();
        Run(std::string("drag deck:0 ") + c.to + "\nuntil PLAY");

        for (size_t i = 0; i < countdowns.size(); ++i) {
            if (c.after[i] == 0) {
                EXPECT_FALSE(countdowns[i]->GetGameObject().ActiveSelf()) << "countdown " << i;
            } else {
                EXPECT_TRUE(countdowns[i]->GetGameObject().ActiveSelf()) << "countdown " << i;
                EXPECT_EQ(countdowns[i]->Value, c.after[i]) << "countdown " << i;
            }
        }
        // The dropped countdown die must keep its 4 while the one already on the board goes from 2
        // to 1.
        if (c.color == C) {
            EXPECT_EQ(dropped->Value, c.value) << "the landed countdown die counted itself down";
        }
        const auto sounds = Sounds(mark);
        // One tick for the whole move, not one for each die.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Tick"), c.tick ? 1 : 0);
        // Each 0 in the expected values must have its own shatter sound.
        const auto burst = std::count(c.after.begin(), c.after.end(), 0);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Shatter"), burst);
        EXPECT_EQ(Game().Score, 0) << "a countdown that runs out scores nothing";
        Close();
    }
}

// A full board whose every row and column is held open by a countdown die on the diagonal:
// nothing clears and nothing fits.
std::vector<Put> FullBoard() {
    std::vector<Put> board;
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            // x == y occurs once in each row and once in each column, so four countdown dice hold
            // all eight lines open. At 9 they are far from running out.
            board.push_back(x == y ? Put{x, y, C, 9} : Put{x, y, R, x});
        }
    }
    return board;
}

bool Shows(const std::string& text) {
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const auto* t = o->GetComponent<platform::TextRenderer>();
        // Text on a hidden object does not count, so a game over label that exists but is not
        // showing gives false.
        if (t != nullptr && o->ActiveInHierarchy() && t->Text() == text) {
            return true;
        }
    }
    return false;
}

// The same stuck position with 0 and with 1 reroll left: the first must end the game, the second
// must leave it in PLAY with its session file.
TEST_F(BoardSceneTest, WithNoRerollLeftAndNothingThatFitsTheGameIsOver) {
    for (const int rerolls : {0, 1}) {
        SCOPED_TRACE("rerolls " + std::to_string(rerolls));
        LaunchNewGame();
        Game().Score = 7;
        Deck::Instance->SetRerolls(rerolls);
        // Even a wildcard cannot be placed, because no space is empty.
        SetUpPosition(FullBoard(), W, 0);
        const size_t mark = Mark();
        // The tap places nothing; it gives the game a touch to answer, and five frames let the
        // lose check run.
        Run("tap deck:0\nframes 5");

        if (rerolls == 0) {
            // The stack from the bottom up: PLAY stays beneath the lose check and the game over
            // state.
            EXPECT_EQ(Game().States,
                      (std::vector<State>{State::PLAY, State::CHECK_LOSE, State::GAME_OVER}));
            EXPECT_TRUE(Shows("GAME OVER"));
            EXPECT_FALSE(Deck::Instance->RerollButton()->GetGameObject().ActiveSelf());
            EXPECT_FALSE(std::filesystem::exists(dir.File("session.dat")));
            EXPECT_EQ(SaveManager::Instance->Data.HighScore, 7);
            const auto saved = platform::Storage::ReadFile(dir.File("save.dat"));
            ASSERT_TRUE(saved.has_value());
            // The best score is checked in memory above and in the written file here, since either
            // could be right without the other.
            EXPECT_EQ(DecodeSaveData(*saved).Value->HighScore, 7);

            // "Try Again" starts afresh.
            Run("frames 60\ntap button:Try Again\nuntil PLAY");
            EXPECT_EQ(Game().Score, 0);
            EXPECT_EQ(Deck::Instance->Rerolls, 3);
            EXPECT_TRUE(DicePooler::Instance->GetPlaced().empty());
            EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 3u);
            // The best score outlives the new game, though the running score is back at 0.
            EXPECT_EQ(SaveManager::Instance->Data.HighScore, 7);
        } else {
            // The player has to reroll, but the game goes on.
            EXPECT_EQ(Game().States, (std::vector<State>{State::PLAY}));
            EXPECT_FALSE(Shows("GAME OVER"));
            EXPECT_TRUE(std::filesystem::exists(dir.File("session.dat")));
            const auto starts = StateOps("start", mark);
            // Looks through the whole trace since the mark, so a game over that came and went
            // again would show up too.
            EXPECT_EQ(std::count(starts.begin(), starts.end(), "GAME_OVER"), 0);
        }
        Close();
    }
}

TEST_F(BoardSceneTest, TheFrameIsARingOfEdgesAndCornersJustOutsideTheBoard) {
    LaunchToPlay();
    std::vector<std::pair<int, int>> edges, corners;
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const platform::Vec3 p = o->GetTransform().LocalPosition();
        // Positions are floats; rounding to the nearest space makes them exact pairs that can be
        // sorted and compared.
        const std::pair<int, int> at{static_cast<int>(std::lround(p.x)),
                                     static_cast<int>(std::lround(p.y))};
        if (o->GetComponent<BoardEdge>() != nullptr) {
            edges.push_back(at);
        } else if (o->GetComponent<BoardCorner>() != nullptr) {
            corners.push_back(at);
        }
    }
    // With a board size of 4 this is 5, the first space past the board; 0 is the one before it.
    const int far = Const::BOARD_SIZE + 1;
    std::vector<std::pair<int, int>> ringEdges;
    for (int i = 1; i <= Const::BOARD_SIZE; ++i) {
        // Four edges for each i: 1 gives (1,0), (1,5), (0,1) and (5,1). Sizes 1 to 4 make 16
        // edges, none of them on a corner.
        ringEdges.insert(ringEdges.end(), {{i, 0}, {i, far}, {0, i}, {far, i}});
    }
    // Sorted because the order of the scene's objects does not matter. Duplicates are kept, so an
    // edge placed twice would fail the comparison.
    std::sort(edges.begin(), edges.end());
    std::sort(corners.begin(), corners.end());
    std::sort(ringEdges.begin(), ringEdges.end());
    EXPECT_EQ(edges, ringEdges);
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {0, far}, {far, 0}, {far, far}}));
}

}  // namespace
