// Picking up, dragging and dropping a deck die in the real game scene, through the driver's
// touches: a tap that lifts and puts back, drops the rule accepts or refuses, the drop zones, the
// snapping while dragging, and the game written once a die has landed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/Rules.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/BoardSpace.h"
#include "presentation/DiceLift.h"
#include "support/GameSceneFixture.h"

using Enums::DiceColor;
using Enums::State;
using platform::GameObject;
using platform::Vec3;

namespace {

class DragDropSceneTest : public testsupport::GameSceneFixture {};

// The spaces whose "Blocked" marker shows, as "x-y" keys in board order.
std::vector<std::string> MarkedSpaces() {
    std::vector<std::string> out;
    for (const BoardSpace* space :
         Board::Instance->GetGameObject().GetComponentsInChildren<BoardSpace>(true)) {
        const platform::GameObject* blocked = space->GetGameObject().FindChild("Blocked");
        const auto* sprite =
            blocked != nullptr ? blocked->GetComponent<platform::SpriteRenderer>() : nullptr;
        if (sprite != nullptr && sprite->GetColor().a > 0.0f) {
            const Vec3 p = space->GetTransform().LocalPosition();
            out.push_back(Board::GetPositionKey(static_cast<int>(p.x), static_cast<int>(p.y)));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

size_t Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

TEST_F(DragDropSceneTest, ATapLiftsTheDieShowsTheDropZonesAndPutsItBackWithNothingChanged) {
    LaunchToPlay();
    PutOnBoard(2, 2, DiceColor::RED, 3);
    Dice* die = DeckDie(0);
    SetFace(die, DiceColor::BLUE, 5);
    Rebuild();
    const Vec3 home = die->GetTransform().Position();
    const auto recordBefore = Board::Instance->State();
    const size_t mark = Mark();

    Run("down deck:0");
    EXPECT_EQ(Top(), State::DRAG_DICE);
    EXPECT_EQ(Game().TargetDice, die);
    EXPECT_EQ(Sounds(mark), (std::vector<std::string>{"Pickup"}));
    // The four empty neighbours, whose neighbour shares neither colour nor value; the occupied
    // space needs no mark.
    EXPECT_EQ(MarkedSpaces(), (std::vector<std::string>{"1-2", "2-1", "2-3", "3-2"}));

    Run("up deck:0\nuntil PLAY");
    EXPECT_TRUE(MarkedSpaces().empty());
    EXPECT_FALSE(die->Placed);
    EXPECT_EQ(die->GetTransform().Position(), home);
    EXPECT_EQ(Game().TargetDice, nullptr);
    EXPECT_EQ(StateOps("start", mark),
              (std::vector<std::string>{"DRAG_DICE", "DROP_DICE", "CHECK_CLEAR", "CHECK_ROLL",
                                        "CHECK_LOSE", "PLAY"}));
    const auto sounds = Sounds(mark);
    EXPECT_EQ(Count(sounds, "Place"), 0u);
    EXPECT_EQ(Board::Instance->State(), recordBefore);
    EXPECT_EQ(DicePooler::Instance->GetUnplaced().size(), 3u);
    EXPECT_EQ(Game().Score, 0);
    EXPECT_EQ(Deck::Instance->Rerolls, 3);
    // Nothing is stored while the score is 0.
    EXPECT_FALSE(std::filesystem::exists(dir.File("session.dat")));
}

TEST_F(DragDropSceneTest, ADropLandsOnlyWhereTheRuleAllowsAndTheLandedDieIsStored) {
    struct Case {
        const char* what;
        DiceColor color;
        int value;
        const char* to;  // a driver point
        bool lands;
        int x, y;  // the space it lands on
    };
    // A red 3 lies on 2-2.
    const Case cases[] = {
        {"the value matches", DiceColor::BLUE, 3, "board:2,3", true, 2, 3},
        {"the colour matches", DiceColor::RED, 5, "board:2,3", true, 2, 3},
        {"neither matches", DiceColor::BLUE, 5, "board:2,3", false, 0, 0},
        {"a diagonal neighbour does not matter", DiceColor::BLUE, 5, "board:3,3", true, 3, 3},
        {"an occupied space refuses even a wildcard", DiceColor::WILDCARD, 0, "board:2,2", false, 0,
         0},
        {"off the board", DiceColor::BLUE, 3, "0 4.5", false, 0, 0},
        // Down, one move onto the space, up: quick enough to end as a swipe.
        {"a flick", DiceColor::BLUE, 3, "board:2,3 1", true, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchNewGame();
        Game().Score = 5;  // so that the game is stored
        PutOnBoard(2, 2, DiceColor::RED, 3);
        Dice* die = DeckDie(0);
        SetFace(die, c.color, c.value);
        // The other deck dice must not make a second wildcard.
        SetFace(DeckDie(1), DiceColor::GREEN, 1);
        SetFace(DeckDie(2), DiceColor::GREEN, 2);
        Rebuild();
        const Vec3 home = die->GetTransform().Position();
        const size_t mark = Mark();

        Run(std::string("drag deck:0 ") + c.to + "\nuntil PLAY");
        const auto sounds = Sounds(mark);
        EXPECT_EQ(die->Placed, c.lands);
        EXPECT_EQ(Count(sounds, "Place"), c.lands ? 1u : 0u);
        if (c.lands) {
            EXPECT_EQ(die->GetTransform().Position(), SpaceCentre(c.x, c.y));
            const BoardState* s =
                Rules::Find(Board::Instance->State(), Board::GetPositionKey(c.x, c.y));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(*s, (BoardState{s->Key, true, c.color, c.value}));
        } else {
            EXPECT_EQ(die->GetTransform().Position(), home);
        }
        const auto stored = ReadStoredGame();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Score, 5);
        EXPECT_EQ(stored->State, Board::Instance->State());
        EXPECT_EQ(stored->Unplaced.size(), c.lands ? 2u : 3u);
        Close();
    }
}

TEST_F(DragDropSceneTest, NoDieLiftsFromTheBoardNorWhileTheGameIsPausedOrRolling) {
    LaunchToPlay();
    Dice* placed = PutOnBoard(2, 2, DiceColor::RED, 3);
    Rebuild();
    size_t mark = Mark();
    Run("drag board:2,2 board:3,3\nframes 2");
    EXPECT_EQ(Top(), State::PLAY);
    EXPECT_EQ(placed->GetTransform().Position(), SpaceCentre(2, 2));
    EXPECT_TRUE(Sounds(mark).empty());

    Run("tap button:pause");
    ASSERT_EQ(Top(), State::PAUSED);
    mark = Mark();
    Run("drag deck:0 board:3,3\nframes 2");
    EXPECT_EQ(Top(), State::PAUSED);
    EXPECT_FALSE(DeckDie(0)->Placed);
    EXPECT_TRUE(Sounds(mark).empty());
    // The reroll button steps down out of sight under the pause menu: a tap where it stood is
    // not even refused.
    const platform::Vec3 rerollAt =
        Deck::Instance->GetTransform().Position() + platform::Vec3{0.0f, -1.3f, 0.0f};
    Run("frames 40\ntap " + std::to_string(rerollAt.x) + " " + std::to_string(rerollAt.y) +
        "\nframes 2");
    EXPECT_EQ(Top(), State::PAUSED);
    const nlohmann::json paused = Dump();
    for (const auto& b : paused["buttons"]) {
        EXPECT_FALSE(b["text"].get<std::string>().starts_with("Reroll"));
    }
    EXPECT_TRUE(Sounds(mark).empty());
    Run("frames 30\ntap button:Resume\nframes 31\ntap button:Reroll\nuntil ROLL_DICE");

    mark = Mark();
    Run("drag deck:0 board:3,3\nframes 2");
    EXPECT_EQ(Count(Sounds(mark), "Pickup"), 0u);
    Run("until PLAY");
    EXPECT_TRUE(DicePooler::Instance->GetPlaced() == std::vector<Dice*>{placed});
}

TEST_F(DragDropSceneTest, ADraggedDieSnapsToSpacesThatTakeItAndFloatsOverThoseThatDoNot) {
    LaunchToPlay();
    PutOnBoard(2, 2, DiceColor::RED, 3);
    Dice* die = DeckDie(0);
    SetFace(die, DiceColor::BLUE, 5);
    Rebuild();
    Run("down deck:0");
    // The die is held 0.4 above the finger; a finger 0.6 below a centre holds it 0.2 below it.
    const auto moveTo = [&](int x, int y) {
        const Vec3 finger = SpaceCentre(x, y) - Vec3{0.0f, 0.6f, 0.0f};
        Run("move " + std::to_string(finger.x) + " " + std::to_string(finger.y));
        return finger;
    };
    // The spaces whose landing glow shows, by their centres.
    const auto lit = [] {
        std::vector<Vec3> out;
        for (const GameObject* space : Board::Instance->GetGameObject().Children()) {
            const GameObject* glow = space->FindChild("Glow");
            if (glow != nullptr &&
                glow->GetComponent<platform::SpriteRenderer>()->GetColor().a > 0.0f) {
                out.push_back(space->GetTransform().Position());
            }
        }
        return out;
    };
    moveTo(4, 4);
    EXPECT_EQ(die->TargetPosition, SpaceCentre(4, 4));
    // Held, the die lifts: larger, with its shadow under it and its landing space aglow.
    Run("frames 10");
    EXPECT_NEAR(die->GetTransform().LocalScale().x, DiceLift::HELD_SCALE, 1e-4f);
    EXPECT_GT(die->GetGameObject()
                  .FindChild("Shadow")
                  ->GetComponent<platform::SpriteRenderer>()
                  ->GetColor()
                  .a,
              0.5f);
    EXPECT_EQ(lit(), (std::vector<Vec3>{SpaceCentre(4, 4)}));
    const Vec3 finger = moveTo(2, 3);  // next to the red 3: refused
    EXPECT_NEAR(die->TargetPosition.x, finger.x, 1e-4f);
    EXPECT_NEAR(die->TargetPosition.y, finger.y + 0.4f, 1e-4f);
    Run("frames 2");
    EXPECT_TRUE(lit().empty());
    moveTo(3, 3);
    EXPECT_EQ(die->TargetPosition, SpaceCentre(3, 3));
    Run("up deck:0\nuntil PLAY\nframes 10");
    EXPECT_TRUE(die->Placed);
    EXPECT_EQ(die->GetTransform().Position(), SpaceCentre(3, 3));
    // Placed, it settles back to its own size and nothing glows.
    EXPECT_FLOAT_EQ(die->GetTransform().LocalScale().x, 1.0f);
    EXPECT_TRUE(lit().empty());
}

}  // namespace
