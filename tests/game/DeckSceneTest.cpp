// The deck in the real game scene: slots and stands growing with the score, the reroll that
// throws the deck away and rolls anew, and the reroll button that shows only while it can be
// used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/DiceStand.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/scene/GameObject.h"
#include "support/GameSceneFixture.h"
#include "ui/UIButton.h"

using Enums::DiceColor;
using Enums::State;
using platform::Vec3;

namespace {

// Runs the deck inside a launched game scene and checks it from outside, through the state stack,
// the trace and the positions of its objects. Each test launches a game, sets the score, rerolls
// or faces by hand, then plays scripted input until a named state is on top. A mark taken before
// the action limits the trace checks to what followed it. The deck, dice pool and game manager are
// reached through shared instances, so pointers and counts belong to the game currently launched.
class DeckSceneTest : public testsupport::GameSceneFixture {
protected:
    // Queries the deck's children afresh on each call, so stands added by a growing deck are
    // included.
    static std::vector<DiceStand*> Stands() {
        return Deck::Instance->GetGameObject().GetComponentsInChildren<DiceStand>();
    }
    // Looks at the collider alone. A missing collider counts as not touchable.
    static bool RerollTouchable() {
        const auto* collider =
            Deck::Instance->RerollButton()->GetGameObject().GetComponent<platform::BoxCollider2D>();
        return collider != nullptr && collider->Enabled();
    }
    // Asks the probe to resolve the same kind of target string the scripts tap, so this tells
    // whether a script could find the button.
    static bool RerollReachable() {
        std::string error;
        return app::Probe::ResolveTarget("button:Reroll", error).has_value();
    }
};

TEST_F(DeckSceneTest, TheDeckGrowsASlotEveryTwentyFivePointsAndItsStandsSlideToThem) {
    struct Case {
        int score;
        int slots;
    };
    // 24 and 25 sit on either side of the first step. 140 shows the cap: a slot every 25 points
    // would make 3 + 5 = 8, yet the deck stays at 6.
    for (const Case c : {Case{24, 3}, Case{25, 4}, Case{50, 5}, Case{75, 6}, Case{140, 6}}) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        LaunchNewGame();
        Game().Score = c.score;
        // Taken after the launch because a new game's opening starts UPDATE_STANDS too, which
        // would spoil the count at the end of the loop.
        const size_t mark = Mark();
        TapReroll();
        // The stands move one after another, 0.3 s apart, each for 0.75 s; then the dice drop
        // in, 0.3 s apart, each for 0.5 s.
        const auto lasting = [this](State state) {
            int frames = 0;
            // The state must already be on top when this is called; otherwise the loop ends at
            // once and the result is zero.
            while (Top() == state) {
                Frame();
                ++frames;
            }
            return static_cast<float>(frames) * app::Driver::FRAME_TIME;
        };
        // The last of n items starts n - 1 delays after the first: 0.9 s for four slots, so the
        // stands take about 1.65 s and the dice about 1.4 s.
        const float stagger = 0.3f * static_cast<float>(c.slots - 1);
        const float frame = app::Driver::FRAME_TIME;
        if (c.slots != 3) {
            Run("until UPDATE_STANDS");
            // The new stands start two units below their places.
            const std::vector<DiceStand*> rising = Stands();
            ASSERT_EQ(rising.size(), static_cast<size_t>(c.slots));
            // Two below the resting height of -1.15 checked further down.
            EXPECT_FLOAT_EQ(rising.back()->GetTransform().LocalPosition().y, -3.15f);
            // A delay spends whole frames, and the deck sees the last stand settle a frame
            // late: a few frames over.
            EXPECT_NEAR(lasting(State::UPDATE_STANDS), stagger + 0.75f, 4.5f * frame);
        }
        Run("until ROLL_DICE");
        EXPECT_NEAR(lasting(State::ROLL_DICE), stagger + 0.5f, 2.5f * frame);
        Run("until PLAY");

        const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
        ASSERT_EQ(deck.size(), static_cast<size_t>(c.slots));
        const float y = Deck::Instance->GetTransform().Position().y;
        for (int i = 0; i < c.slots; ++i) {
            // The pool must hand the dice back in slot order, since position i in the list is
            // compared with slot i.
            EXPECT_EQ(deck[static_cast<size_t>(i)]->DeckIndex, i);
            EXPECT_EQ(deck[static_cast<size_t>(i)]->GetTransform().Position(),
                      (Vec3{Deck::Instance->GetXPosition(i), y, 0.0f}));
        }
        const std::vector<DiceStand*> stands = Stands();
        ASSERT_EQ(stands.size(), static_cast<size_t>(c.slots));
        for (int i = 0; i < c.slots; ++i) {
            const DiceStand* stand = stands[static_cast<size_t>(i)];
            EXPECT_FALSE(stand->IsMoving);
            EXPECT_EQ(stand->GetTransform().LocalPosition(),
                      (Vec3{Deck::Instance->GetXPosition(i), -1.15f, 0.0f}));
        }
        const auto starts = StateOps("start", mark);
        EXPECT_EQ(std::count(starts.begin(), starts.end(), "UPDATE_STANDS"), c.slots == 3 ? 0 : 1);
        Close();
    }
}

TEST_F(DeckSceneTest, ARerollShattersTheDeckWithoutScoringAndRollsANewOne) {
    LaunchToPlay();
    // Below 25, so the deck keeps three slots and no stands move during this reroll.
    Game().Score = 10;
    const std::vector<Dice*> old = DicePooler::Instance->GetUnplaced();
    ASSERT_EQ(old.size(), 3u);
    const size_t mark = Mark();

    TapReroll();
    // A new game has three rerolls; one is spent on the tap itself, before any die has shattered.
    EXPECT_EQ(Deck::Instance->Rerolls, 2);
    EXPECT_FALSE(RerollTouchable()) << "a second tap could reroll again";
    // The last pushed is on top and runs first: the shatter ends, then the roll check, then the
    // lose check.
    EXPECT_EQ(StateOps("push", mark),
              (std::vector<std::string>{"CHECK_LOSE", "CHECK_ROLL", "WAIT_FOR_SHATTER"}));
    EXPECT_EQ(Game().States, (std::vector<State>{State::PLAY, State::CHECK_LOSE, State::CHECK_ROLL,
                                                 State::WAIT_FOR_SHATTER}));

    Run("until PLAY");
    const auto sounds = Sounds(mark);
    // The old dice burst one after another, then the new deck drops in.
    std::vector<std::string> cues;
    for (const std::string& s : sounds) {
        if (s == "Shatter" || s == "Roll") {
            cues.push_back(s);
        }
    }
    EXPECT_EQ(cues, (std::vector<std::string>{"Shatter", "Shatter", "Shatter", "Roll"}));
    EXPECT_EQ(Game().Score, 10);
    EXPECT_EQ(Deck::Instance->Rerolls, 2);
    EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 3u);
    EXPECT_TRUE(DicePooler::Instance->GetAppearing().empty());
    EXPECT_TRUE(RerollTouchable());
    const auto starts = StateOps("start", mark);
    // The reroll leads to a single roll and a single lose check before play resumes.
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "ROLL_DICE"), 1);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "CHECK_LOSE"), 1);
}

TEST_F(DeckSceneTest, TheRerollButtonLeavesAtNoRerollsAndComesBackWithAnEarnedOne) {
    LaunchToPlay();
    Run("frames 31");
    ASSERT_TRUE(RerollReachable());
    ASSERT_TRUE(RerollTouchable());

    Deck::Instance->SetRerolls(0);
    // Tapping a die without moving it sends it home, which passes through PLAY again without
    // changing the board.
    Run("tap deck:0\nuntil PLAY\nframes 40");  // the next PLAY, and the button's half second
    EXPECT_FALSE(RerollTouchable());
    EXPECT_FALSE(RerollReachable());

    // A double clear's extra reroll brings it back at the following PLAY.
    Game().Score = 1;
    // Fills (1,1) to (1,3) and (2,4) to (4,4) with red, leaving (1,4) as the corner shared by a
    // column and a row. One red die there completes both lines.
    for (int i = 1; i <= 3; ++i) {
        PutOnBoard(1, i, DiceColor::RED, i);
        PutOnBoard(i + 1, 4, DiceColor::RED, i + 3);
    }
    SetFace(DeckDie(0), DiceColor::RED, 6);
    Rebuild();
    Run("drag deck:0 board:1,4\nuntil WAIT_FOR_SHATTER");
    // The reroll is credited while the dice are still shattering, but the button waits for PLAY.
    EXPECT_EQ(Deck::Instance->Rerolls, 1);
    EXPECT_FALSE(RerollReachable());
    Run("until PLAY\nframes 40");
    EXPECT_TRUE(RerollTouchable());
    EXPECT_TRUE(RerollReachable());
}

TEST_F(DeckSceneTest, ARerollTappedWhileAPopupShowsIsIgnored) {
    LaunchToPlay();
    Game().Score = 1;
    for (int y = 1; y <= 3; ++y) {
        PutOnBoard(1, y, DiceColor::BLUE, 4);
    }
    // This die completes the column of blue fours. The other two stay in the deck, so no new roll
    // replaces them before PLAY.
    SetFace(DeckDie(0), DiceColor::BLUE, 4);
    SetFace(DeckDie(1), DiceColor::GREEN, 6);
    SetFace(DeckDie(2), DiceColor::RED, 6);
    Rebuild();
    Run("drag deck:0 board:1,4\nuntil WAIT_FOR_POPUP\nframes 40");
    // Without this the test could pass merely because the tap had no button to hit.
    ASSERT_TRUE(RerollReachable());
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();

    TapReroll();
    Run("until PLAY");
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    // Compares pointers, so the very same dice must remain, not just as many.
    EXPECT_EQ(DicePooler::Instance->GetUnplaced(), deck);
    // 9 in total: the starting point and 8 from the clear, with nothing added by the tap.
    EXPECT_EQ(Game().Score, 1 + 2 * 4);
}

}  // namespace
