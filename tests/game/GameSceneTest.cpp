// The game manager in the real game scene: how the state stack pushes, starts and completes
// states, the chain of instant checks inside one frame, the opening of a new and of a resumed
// game, and a seeded game that replays exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/DiceStand.h"
#include "game/Rules.h"
#include "persistence/SaveCodec.h"
#include "persistence/SessionManager.h"
#include "platform/core/Time.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "support/GameSceneFixture.h"
#include "ui/UIButton.h"

using Enums::DiceColor;
using Enums::State;
using platform::Vec3;

namespace {

class GameSceneTest : public testsupport::GameSceneFixture {
protected:
    // The game's own lines of a seeded game the bot plays 30 moves into, its dump and its stored
    // game. With `sliced`, the game scene loads over frames, as in the browser.
    std::vector<std::string> PlaySeeded(uint64_t seed, bool sliced) {
        const testsupport::TempDir data;
        platform::Storage::SetDataPath(data.Path());
        platform::Services::Install(platform::MakeDesktopServices({.dataFolder = data.Path()}));
        // The fake clock moves a millisecond a reading, past the budget: one unit of the load a
        // frame.
        double clock = 0.0;
        platform::SceneManager::SetSlicedLoads(sliced ? 0.5 : 0.0,
                                               [&clock] { return clock += 1.0; });
        const size_t mark = Mark();
        output.clear();
        LaunchToPlay(seed);
        Run("autoplay 30\ndump");
        Close();
        platform::SceneManager::SetSlicedLoads(0.0, nullptr);
        platform::Services::Reset();
        std::vector<std::string> run(output.begin(), output.end());
        // The outside services start on threads of their own, so their lines may come in any
        // order; everything the game itself does must not.
        for (size_t i = mark; i < trace.lines.size(); ++i) {
            const std::string kind = trace.lines[i].value("trace", "");
            if (kind == "state" || kind == "sound" || kind == "haptic" || kind == "music" ||
                kind == "scene") {
                run.push_back(trace.lines[i].dump());
            }
        }
        for (const char* file : {"session.dat", "record.dat"}) {
            const std::vector<uint8_t> bytes =
                platform::Storage::ReadFile(data.File(file)).value_or(std::vector<uint8_t>{});
            run.push_back(std::string(file) + ": " + std::string(bytes.begin(), bytes.end()));
        }
        return run;
    }
};

std::vector<State> Stack() {
    return GameManager::Instance->States;  // bottom first
}

UIButton* PauseButton() {
    return platform::Scene::FindWithTag("GlobalTouch")->GetComponentInChildren<UIButton>(true);
}

bool AnyTextShows(const std::string& text) {
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const auto* t = o->GetComponent<platform::TextRenderer>();
        if (t != nullptr && o->ActiveInHierarchy() && t->Text() == text) {
            return true;
        }
    }
    return false;
}

TEST_F(GameSceneTest, AddStatesPutsTheFirstOnTopStartsOnlyItAndLeavesTheListReversed) {
    LaunchToPlay();
    const size_t mark = Mark();
    std::vector<State> list{State::DROP_DICE, State::PAUSED, State::GAME_OVER};
    Game().AddStates(list);

    EXPECT_EQ(list, (std::vector<State>{State::GAME_OVER, State::PAUSED, State::DROP_DICE}));
    EXPECT_EQ(Stack(),
              (std::vector<State>{State::PLAY, State::GAME_OVER, State::PAUSED, State::DROP_DICE}));
    EXPECT_EQ(StateOps("push", mark),
              (std::vector<std::string>{"GAME_OVER", "PAUSED", "DROP_DICE"}));
    EXPECT_EQ(StateOps("start", mark), (std::vector<std::string>{"DROP_DICE"}));
    // Neither state below the top has had its start: no pause menu, no game-over screen.
    EXPECT_FALSE(AnyTextShows("PAUSED"));
    EXPECT_FALSE(AnyTextShows("GAME OVER"));

    // Each starts when it becomes the top.
    Game().CompleteState(State::DROP_DICE);
    EXPECT_EQ(Top(), State::PAUSED);
    EXPECT_TRUE(AnyTextShows("PAUSED"));
    EXPECT_FALSE(AnyTextShows("GAME OVER"));
}

TEST_F(GameSceneTest, CompletingAStateThatIsNotOnTopChangesNothingAndRunsNoHook) {
    LaunchToPlay();
    Run("down deck:0");
    ASSERT_EQ(Top(), State::DRAG_DICE);
    ASSERT_FALSE(PauseButton()->IsDisabled());
    const std::vector<State> before = Stack();
    const size_t mark = Mark();

    // PLAY's end would disable the pause button; DRAG_DICE's end would clear the drop zones.
    for (const State s : {State::PLAY, State::CHECK_CLEAR, State::DROP_DICE, State::GAME_OVER}) {
        Game().CompleteState(s);
    }
    EXPECT_EQ(Stack(), before);
    EXPECT_TRUE(StateOps("end", mark).empty());
    EXPECT_TRUE(StateOps("pop", mark).empty());
    EXPECT_TRUE(StateOps("start", mark).empty());
    EXPECT_FALSE(PauseButton()->IsDisabled());

    Run("up deck:0\nuntil PLAY");
    EXPECT_EQ(Stack(), (std::vector<State>{State::PLAY}));
}

TEST_F(GameSceneTest, InstantChecksCompleteInsideTheirStartHooksAndRunToPlayWithinOneFrame) {
    LaunchToPlay();
    Run("down deck:0");
    // Released without a move: the die glides home and the checks follow its arrival.
    size_t frameStart = Mark();
    Run("up deck:0");
    while (Top() != State::PLAY) {
        frameStart = Mark();
        Frame();
        ASSERT_LT(platform::Time::FrameCount(), 10'000u);
    }
    // The frame in which the die arrived: each check starts only once the one above it has been
    // popped, and the whole chain is done before the frame ends.
    std::vector<std::string> ops;
    for (size_t i = frameStart; i < trace.lines.size(); ++i) {
        if (trace.lines[i].value("trace", "") == "state") {
            ops.push_back(trace.lines[i]["op"].get<std::string>() + " " +
                          trace.lines[i]["state"].get<std::string>());
        }
    }
    const auto arrived = std::find(ops.begin(), ops.end(), "end DROP_DICE");
    ASSERT_NE(arrived, ops.end());
    EXPECT_EQ(std::vector<std::string>(arrived, ops.end()),
              (std::vector<std::string>{"end DROP_DICE", "pop DROP_DICE", "start CHECK_CLEAR",
                                        "end CHECK_CLEAR", "pop CHECK_CLEAR", "start CHECK_ROLL",
                                        "end CHECK_ROLL", "pop CHECK_ROLL", "start CHECK_LOSE",
                                        "end CHECK_LOSE", "pop CHECK_LOSE", "start PLAY"}));
    EXPECT_EQ(Stack(), (std::vector<State>{State::PLAY}));
}

TEST_F(GameSceneTest, ResumingFromPauseStartsPlayAgainWithItsHooks) {
    LaunchToPlay();
    Game().Score = 4;
    Game().SetScoreMultiplier(3);
    ASSERT_FALSE(std::filesystem::exists(dir.File("session.dat")));
    Run("tap button:pause");
    ASSERT_EQ(Top(), State::PAUSED);
    Run("frames 70\ntap button:Resume");

    EXPECT_EQ(Stack(), (std::vector<State>{State::PLAY}));
    EXPECT_EQ(Game().ScoreMultiplier, 1);
    const auto stored = ReadStoredGame();
    ASSERT_TRUE(stored.has_value()) << "PLAY's start stores the game";
    EXPECT_EQ(stored->Score, 4);
    EXPECT_EQ(stored->Unplaced.size(), 3u);
}

TEST_F(GameSceneTest, ANewGameStartsAtZeroWithThreeRerollsAndSlidesTheBoardIn) {
    LaunchIntoGame();
    // The curtain closed over the title opens again over the game.
    Run("until WAIT_FOR_TRANSITION");
    EXPECT_EQ(Stack(), (std::vector<State>{State::PLAY, State::CHECK_ROLL, State::SHOW_GAME,
                                           State::WAIT_FOR_TRANSITION}));
    EXPECT_EQ(Game().Score, 0);
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    Run("until SHOW_GAME");
    // The board waits above the screen and slides down for two seconds.
    const Vec3 rest{-2.5f, -2.5f, 0.0f};
    EXPECT_GT(Board::Instance->GetTransform().Position().y, 2.0f);
    int frames = 0;
    while (Top() == State::SHOW_GAME) {
        Frame();
        ASSERT_LT(++frames, 1000);
    }
    EXPECT_NEAR(frames * app::Driver::FRAME_TIME, 2.0f, 2.5f * app::Driver::FRAME_TIME);
    EXPECT_EQ(Board::Instance->GetTransform().Position(), rest);

    Run("until PLAY");
    EXPECT_EQ(StateOps("start"),
              (std::vector<std::string>{"WAIT_FOR_TRANSITION", "SHOW_GAME", "CHECK_ROLL",
                                        "CHECK_STANDS", "UPDATE_STANDS", "CHECK_STANDS",
                                        "ROLL_DICE", "CHECK_ROLL", "PLAY"}));
    EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 3u);
    EXPECT_EQ(Game().Score, 0);
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    // Nothing is stored before the first point.
    EXPECT_FALSE(std::filesystem::exists(dir.File("session.dat")));
}

TEST_F(GameSceneTest, AResumedGameKeepsItsScoreRerollsBoardAndDeckAndDoesNotSlide) {
    SessionData stored;
    stored.Score = 37;  // four slots
    stored.Rerolls = 1;
    stored.State = Rules::EmptyRecord();
    const auto put = [&](const std::string& key, DiceColor color, int value) {
        for (BoardState& s : stored.State) {
            if (s.Key == key) {
                s = {key, true, color, value};
            }
        }
    };
    put("1-1", DiceColor::RED, 4);
    put("1-2", DiceColor::RED, 6);
    put("2-1", DiceColor::BLUE, 4);
    put("3-3", DiceColor::COUNTDOWN, 3);
    put("4-4", DiceColor::PURPLE, 2);
    stored.Unplaced = {{1, DiceColor::WILDCARD, 0}, {2, DiceColor::GREEN, 5}};
    WriteStoredGame(stored);

    Launch();  // a stored game goes on at once, without the title screen
    Run("until UPDATE_STANDS 5");
    // The stored dice lie on a board already at rest, from the first frame of the scene.
    EXPECT_EQ(Board::Instance->GetTransform().Position(), (Vec3{-2.5f, -2.5f, 0.0f}));
    EXPECT_EQ(DicePooler::Instance->GetPlaced().size(), 5u);
    const auto starts = StateOps("start");
    const auto ends = StateOps("end");
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "SHOW_GAME"), 1);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), "SHOW_GAME"), 1);

    bool anyAppearing = false;
    while (Top() != State::PLAY) {
        Frame();
        for (const Dice* d : DicePooler::Instance->Dices) {
            anyAppearing = anyAppearing || d->Appearing;
        }
        ASSERT_LT(platform::Time::FrameCount(), 10'000u);
    }
    EXPECT_FALSE(anyAppearing) << "a restored die dropped in as if rolled";
    EXPECT_EQ(Game().Score, 37);
    EXPECT_EQ(Deck::Instance->Rerolls, 1);
    EXPECT_EQ(Board::Instance->State(), stored.State);
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(deck.size(), 2u);
    for (size_t i = 0; i < deck.size(); ++i) {
        EXPECT_EQ(deck[i]->DeckIndex, stored.Unplaced[i].DeckIndex);
        EXPECT_EQ(deck[i]->Color, stored.Unplaced[i].DiceColor);
        EXPECT_EQ(deck[i]->Value, stored.Unplaced[i].DiceValue);
        EXPECT_FLOAT_EQ(deck[i]->GetTransform().Position().x,
                        Deck::Instance->GetXPosition(deck[i]->DeckIndex));
    }
    EXPECT_EQ(Deck::Instance->GetGameObject().GetComponentsInChildren<DiceStand>().size(), 4u);
    EXPECT_FALSE(SessionManager::Instance->HasSession);
    // Written again at PLAY, unchanged.
    EXPECT_EQ(ReadStoredGame(), stored);

    // No roll until both restored dice have been placed.
    const size_t mark = Mark();
    Run("drag deck:1 board:4,1\nuntil PLAY");
    EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 1u);
    const auto sounds = Sounds(mark);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Roll"), 0);
}

// Everything the game does comes from the seeded generator and the frame time, so a scripted
// game replays exactly: same dice, same moves, same final state, same states and cues on the way.
// The cap is also the most a stored game may hold: a game at the cap is resumed, not set aside.
TEST_F(GameSceneTest, TheScoreHoldsAtTheCapThatAStoredGameMayHold) {
    LaunchToPlay();
    Game().Score = Const::MAX_SCORE - 2;
    Game().SetScoreMultiplier(3);
    Game().IncrementScore(1);
    EXPECT_EQ(Game().Score, Const::MAX_SCORE);
    Game().IncrementScore(16);
    EXPECT_EQ(Game().Score, Const::MAX_SCORE);
    SessionData stored;
    stored.Score = Game().Score;
    stored.State = Rules::EmptyRecord();
    EXPECT_EQ(ValidateSessionData(stored), "");
}

TEST_F(GameSceneTest, ASeededScriptedGameEndsInTheSameStateEveryTime) {
    const std::vector<std::string> first = PlaySeeded(11, false);
    ASSERT_EQ(output.size(), 1u);
    const nlohmann::json last = nlohmann::json::parse(output.back());
    ASSERT_GT(last["score"].get<int>(), 0) << "the bot did not get anywhere";

    const std::vector<std::string> second = PlaySeeded(11, false);
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        ASSERT_EQ(first[i], second[i]) << "the runs part at line " << i;
    }
    EXPECT_EQ(first.size(), second.size());
}

// A load over frames runs the game's opening (its record, music, first states) ahead of the
// first frame: the same dice, sounds, states and stored game come of it.
TEST_F(GameSceneTest, AGameSceneLoadedOverFramesPlaysTheSameGame) {
    // The load's own frames move the clock on: the dump's frame and time are not the game.
    const auto timeless = [](std::vector<std::string> run) {
        for (std::string& line : run) {
            nlohmann::json dump = nlohmann::json::parse(line, nullptr, false);
            if (dump.is_object() && dump.contains("frame")) {
                dump.erase("frame");
                dump.erase("time");
                line = dump.dump();
            }
        }
        return run;
    };
    const std::vector<std::string> atOnce = timeless(PlaySeeded(11, false));
    const std::vector<std::string> sliced = timeless(PlaySeeded(11, true));
    for (size_t i = 0; i < std::min(atOnce.size(), sliced.size()); ++i) {
        ASSERT_EQ(atOnce[i], sliced[i]) << "the runs part at line " << i;
    }
    EXPECT_EQ(atOnce.size(), sliced.size());
}

}  // namespace
