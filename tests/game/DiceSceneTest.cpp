// The face rules of dice rolled in the real game scene: one wildcard at a time, final faces
// that never repeat a face on the board or in the deck, and a roll that still ends when every
// face is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/Rules.h"
#include "game/Util.h"
#include "platform/core/Time.h"
#include "support/GameSceneFixture.h"
#include "support/TouchDriver.h"

using Enums::DiceColor;
using Enums::State;

namespace {

constexpr DiceColor R = DiceColor::RED, B = DiceColor::BLUE, G = DiceColor::GREEN,
                    W = DiceColor::WILDCARD;

using Face = std::pair<DiceColor, int>;

class DiceSceneTest : public testsupport::GameSceneFixture {
protected:
    // Every face a normal die can show below 20 points: three colours, six values.
    static std::vector<Face> AllFacesAtTheStart() {
        std::vector<Face> faces;
        for (const DiceColor c : {R, B, G}) {
            for (int v = 1; v <= 6; ++v) {
                faces.emplace_back(c, v);
            }
        }
        return faces;
    }
    // The faces laid on the board, one a space in key order.
    static void Lay(const std::vector<Face>& faces) {
        size_t i = 0;
        for (int x = 1; x <= 4 && i < faces.size(); ++x) {
            for (int y = 1; y <= 4 && i < faces.size(); ++y, ++i) {
                PutOnBoard(x, y, faces[i].first, faces[i].second);
            }
        }
    }
    static int ActiveWildcards() {
        int n = 0;
        for (const Dice* d : DicePooler::Instance->GetActive()) {
            n += d->Color == W;
        }
        return n;
    }
    size_t NoFreeFaceLines() const {
        size_t n = 0;
        for (const std::string& line : trace.LogLines()) {
            n += line.find("no free face") != std::string::npos;
        }
        return n;
    }
};

TEST_F(DiceSceneTest, NoDieBecomesAWildcardWhileOneIsActiveNotEvenInPassing) {
    // At 0 points half the draws would make a wildcard.
    LaunchToPlay(3);
    PutOnBoard(1, 1, W, 0);
    for (int slot = 0; slot < 3; ++slot) {
        SetFace(DeckDie(slot), R, slot + 1);
    }
    Rebuild();
    Deck::Instance->SetRerolls(12);
    for (int roll = 0; roll < 12; ++roll) {
        TapReroll();
        while (Top() != State::PLAY) {
            Frame();
            ASSERT_EQ(ActiveWildcards(), 1) << "roll " << roll;
            ASSERT_LT(platform::Time::FrameCount(), 100'000u);
        }
    }
}

TEST_F(DiceSceneTest, AFinalFaceNeverRepeatsTheFaceOfAnyOtherActiveDie) {
    // Fourteen of the eighteen faces lie on the board with a wildcard; each new deck of three
    // must take three different faces of the four left.
    LaunchToPlay(5);
    std::vector<Face> board = AllFacesAtTheStart();
    board.resize(14);
    std::vector<Face> laid = board;
    laid.emplace_back(W, 0);
    Lay(laid);
    for (int slot = 0; slot < 3; ++slot) {
        SetFace(DeckDie(slot), G, slot + 4);
    }
    Rebuild();
    // One reroll to spare: a last deck without green 6 (the one face the free space takes) would
    // lose the game instead of going back to PLAY.
    Deck::Instance->SetRerolls(9);
    for (int roll = 0; roll < 8; ++roll) {
        SCOPED_TRACE("roll " + std::to_string(roll));
        TapReroll();
        Run("until PLAY");
        std::set<Face> deck;
        for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
            const Face face{d->Color, d->Value};
            EXPECT_EQ(std::count(board.begin(), board.end(), face), 0)
                << Enums::Name(d->Color) << " " << d->Value << " is already on the board";
            deck.insert(face);
        }
        EXPECT_EQ(deck.size(), 3u) << "two deck dice share a face";
    }
    EXPECT_EQ(NoFreeFaceLines(), 0u);
}

TEST_F(DiceSceneTest, ARollThatFindsNoFreeFaceStillEnds) {
    // Sixteen different faces on a full board at 5 points, kept there through a reroll (which
    // clears no line). Unless a new die turns out a wildcard, the first two take the last two
    // free faces and the third has none left: the roll must still end and the game go on.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LaunchNewGame(seed);
        Game().Score = 5;
        Lay(AllFacesAtTheStart());
        Rebuild();
        TapReroll();
        Run("until PLAY 2000");
        EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 3u);
        EXPECT_EQ(DicePooler::Instance->GetPlaced().size(), 16u);
    }
    // Wildcards come at about even odds, so some of these games never ran out of faces; the
    // others did, and said so once a roll, after every draw the roll allows.
    EXPECT_GE(NoFreeFaceLines(), 1u);
    for (const std::string& line : trace.LogLines()) {
        if (line.find("no free face") != std::string::npos) {
            EXPECT_NE(line.find("after " + std::to_string(Rules::MAX_FACE_DRAWS) + " draws"),
                      std::string::npos)
                << line;
        }
    }
}

TEST_F(DiceSceneTest, AGestureTakenAwayOverAFreeSpacePutsTheDieBackInItsSlot) {
    // Through the mouse's cancel (a window losing focus, a browser's pointercancel) and a
    // finger's (a call, a system swipe): neither places the die, however fit the space.
    for (const bool finger : {false, true}) {
        SCOPED_TRACE(finger ? "finger" : "mouse");
        LaunchNewGame();
        platform::Input::SetMobilePlatform(finger);
        Dice* die = DeckDie(0);
        ASSERT_NE(die, nullptr);
        const platform::Vec3 home = die->GetTransform().Position();
        const platform::Vec3 from = testsupport::TouchDriver::ToScreen(home);
        const platform::Vec3 to = testsupport::TouchDriver::ToScreen(SpaceCentre(2, 2));
        const auto step = [&](const std::function<void()>& feed) {
            feed();
            Frame();
        };
        step([&] {
            finger ? platform::Input::FingerDown(7, from)
                   : platform::Input::MouseButton(true, from);
        });
        for (int i = 1; i <= 10; ++i) {
            const platform::Vec3 at = from + (to - from) * (static_cast<float>(i) / 10.0f);
            step([&] {
                finger ? platform::Input::FingerMove(7, at) : platform::Input::MouseMove(at);
            });
        }
        ASSERT_EQ(Top(), State::DRAG_DICE);
        step([&] { finger ? platform::Input::FingerCancel(7, to) : platform::Input::CancelAll(); });
        Run("until PLAY");
        for (int i = 0; i < 60; ++i) {
            Frame();
        }
        EXPECT_FALSE(die->Placed);
        EXPECT_EQ(die->DeckIndex, 0);
        EXPECT_EQ(DicePooler::Instance->GetPlaced().size(), 0u);
        EXPECT_EQ(die->GetTransform().Position(), home) << "back in its slot";
        platform::Input::SetMobilePlatform(false);
    }
}

TEST_F(DiceSceneTest, ADieReusedFromThePoolComesInWithoutTheShakeItBurstDuring) {
    // The stored board comes first in the pool, so its countdown die is the first to be reused.
    SessionData stored;
    stored.Score = 3;
    stored.Rerolls = 3;
    stored.State = Rules::EmptyRecord();
    stored.State[10] = {"3-3", true, DiceColor::COUNTDOWN, 3};
    stored.Unplaced = {{0, DiceColor::CLEAR_ALL, 0}, {1, R, 1}, {2, B, 2}};
    WriteStoredGame(stored);
    Launch();
    Run("until PLAY");
    Dice* countdown = DicePooler::Instance->GetPlaced().front();
    ASSERT_EQ(countdown->Color, DiceColor::COUNTDOWN);

    // The clear-all die lands before the countdown die's shake is over, and takes it along.
    Run("drag deck:0 board:1,1");
    EXPECT_TRUE(countdown->Shaking);
    Run("until PLAY");
    ASSERT_FALSE(countdown->GetGameObject().ActiveSelf());

    TapReroll();
    Run("until ROLL_DICE");
    ASSERT_TRUE(countdown->GetGameObject().ActiveSelf()) << "the pool handed out another die";
    while (countdown->Appearing) {
        Frame();
    }
    for (int i = 0; i < 30; ++i) {
        Frame();
        EXPECT_FALSE(countdown->Shaking) << "frame " << i << " after landing";
        EXPECT_EQ(countdown->GetTransform().Position(), countdown->TargetPosition);
    }
}

// Sprite ids come in the order names are first asked for, so a name known before a fresh one was
// read earlier: by the game scene's load, not on the frame that first shows it.
TEST_F(DiceSceneTest, EveryPictureADieCanShowIsReadWithTheScene) {
    LaunchToPlay();
    const uint32_t fresh = platform::Assets::SpriteId("a picture no scene names");
    const ::Dice die;
    std::vector<std::string> names = {"dice_stand", "dice_shadow", "dice_body", "dice_rim"};
    for (const std::string* name : die.FaceSprites()) {
        names.push_back(*name);
    }
    for (const std::string& name : names) {
        EXPECT_LT(platform::Assets::SpriteId(name), fresh) << name;
        EXPECT_TRUE(platform::Assets::Sprite(platform::Assets::SpriteId(name)).loaded) << name;
    }
}

}  // namespace
