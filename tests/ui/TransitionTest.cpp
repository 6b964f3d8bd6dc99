// The scene curtain: one for the whole run whatever each scene brings, always travelling
// upwards, and a move to where it already is starting nothing.
#include "ui/Transition.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/scene/Scene.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"

namespace {

using platform::GameObject;
using platform::Scene;
using platform::Vec3;

// Scene numbers of this file's own, well clear of the game's.
constexpr int SCENE_A = 90;
constexpr int SCENE_B = 91;

class TransitionTest : public testsupport::CleanEngine {
protected:
    // The base set-up runs first, and then a camera is placed, since a curtain made by Make stands
    // in no scene that would bring one.
    void SetUp() override {
        CleanEngine::SetUp();
        Scene::Instantiate(Templates::MainCamera);
    }
    // Builds one curtain and returns its component. IsShown is written inside the factory, before
    // Instantiate returns, so the flag is in place when the curtain first runs a frame. The scene
    // holds the object; a test that wants another curtain has to destroy this one first.
    Transition* Make(bool shown = false) {
        GameObject* o = Scene::Instantiate([shown](GameObject* parent) {
            GameObject* c = Templates::Curtain(parent);
            c->GetComponent<Transition>()->IsShown = shown;
            return c;
        });
        return o->GetComponent<Transition>();
    }
    // Steps the engine by whole frames of 1/60 s, so 20 frames cover a third of a second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Frame(1.0f / 60.0f);
        }
    }
    static float Y(const Transition* t) { return t->GetTransform().LocalPosition().y; }
    // Runs the move to its end, checking it only ever goes up.
    void RiseToRest(const Transition* t) {
        float last = Y(t);
        // The move has to end within 20 frames, about 0.33 s, or the last check fails. Frames
        // after the curtain has come to rest still pass, because an unchanged height satisfies the
        // comparison.
        for (int i = 0; i < 20; ++i) {
            Frames(1);
            EXPECT_GE(Y(t), last);
            last = Y(t);
        }
        EXPECT_FALSE(t->IsMoving);
    }

    // A plain member, so the engine is already built when SetUp runs and outlives TearDown.
    platform::Engine engine{platform::EngineConfig{}};
};

// A hidden curtain rests a full screen height plus one unit below the centre, and a shown one
// rests at the centre. With a height of 10 units the hidden place is y = -11.
TEST_F(TransitionTest, StandsBelowOrOverTheScreenAtTheScreensSize) {
    const float h = Util::GetScreenHeightInUnits();
    Transition* hidden = Make(false);
    Frames(1);
    EXPECT_EQ(hidden->GetTransform().LocalPosition(), (Vec3{0.0f, -(h + 1.0f), 0.0f}));
    EXPECT_EQ(hidden->GetTransform().LocalScale(), (Vec3{Util::GetScreenWidthInUnits(), h, 1.0f}));

    // The first curtain must be gone before the next is made, because a second one is discarded
    // while the first lives. The frame lets the destruction finish.
    Scene::Destroy(&hidden->GetGameObject());
    Frames(1);
    Transition* shown = Make(true);
    Frames(1);
    EXPECT_EQ(shown->GetTransform().LocalPosition(), Vec3{});
}

TEST_F(TransitionTest, ShowRisesFromBelowAndHideRisesOutOfTheTop) {
    const float h = Util::GetScreenHeightInUnits();
    Transition* curtain = Make();
    Frames(1);

    // The checks after Show run before any frame, so the flags and the starting height must be set
    // by the call itself and not by a later update.
    curtain->Show();
    EXPECT_TRUE(curtain->IsShown);
    EXPECT_TRUE(curtain->IsMoving);
    EXPECT_EQ(Y(curtain), -(h + 1.0f));
    RiseToRest(curtain);
    EXPECT_EQ(Y(curtain), 0.0f);

    // Hide carries on upwards and ends at h + 1, not at the place below where the curtain began.
    // The next Show therefore has to put it back below before it can rise.
    curtain->Hide();
    EXPECT_FALSE(curtain->IsShown);
    EXPECT_EQ(Y(curtain), 0.0f);
    RiseToRest(curtain);
    EXPECT_EQ(Y(curtain), h + 1.0f);
}

TEST_F(TransitionTest, ShowTwiceJumpsBelowAndRisesAgain) {
    const float h = Util::GetScreenHeightInUnits();
    Transition* curtain = Make();
    Frames(1);
    curtain->Show();
    RiseToRest(curtain);
    // The curtain already rests at 0 here, so a plain move to the centre would have no distance to
    // cover. Show has to drop it to -(h + 1) first, which makes a repeated call travel the full
    // way again.
    curtain->Show();
    EXPECT_TRUE(curtain->IsMoving);
    EXPECT_EQ(Y(curtain), -(h + 1.0f));
    RiseToRest(curtain);
    EXPECT_EQ(Y(curtain), 0.0f);
}

TEST_F(TransitionTest, MoveToWhereItAlreadyIsStartsNothing) {
    Transition* curtain = Make(true);
    Frames(1);
    // A millionth of a unit counts as the same place: no move begins, and the curtain keeps its
    // exact 0 instead of taking the new height.
    curtain->MoveTo({0.0f, 0.000001f, 0.0f});
    EXPECT_FALSE(curtain->IsMoving);
    Frames(1);
    EXPECT_EQ(Y(curtain), 0.0f);
}

TEST_F(TransitionTest, ShowOrHideAskedBeforeTheFirstFrameStillTravels) {
    // A scene that starts behind the curtain hides it from its own start-up, which may run
    // before the curtain's first frame.
    const float h = Util::GetScreenHeightInUnits();
    Transition* shown = Make(true);
    // No frame runs between Make and Hide, so the curtain must already take its starting place
    // from IsShown when the call arrives. A start-up that placed it later would undo the move.
    shown->Hide();
    EXPECT_TRUE(shown->IsMoving);
    RiseToRest(shown);
    EXPECT_EQ(Y(shown), h + 1.0f);

    Scene::Destroy(&shown->GetGameObject());
    Frames(1);
    Transition* hidden = Make(false);
    hidden->Show();
    EXPECT_TRUE(hidden->IsMoving);
    EXPECT_EQ(Y(hidden), -(h + 1.0f));
    RiseToRest(hidden);
    EXPECT_EQ(Y(hidden), 0.0f);
}

TEST_F(TransitionTest, FirstCurtainStaysRegisteredAcrossSceneLoads) {
    // Both scenes bring a curtain of their own, so loading the second one puts a newcomer beside
    // the curtain kept from the first.
    const auto build = [] {
        Scene::Instantiate(Templates::MainCamera);
        Scene::Instantiate(Templates::Curtain);
    };
    platform::SceneManager::Register(SCENE_A, "CURTAIN_A", build);
    platform::SceneManager::Register(SCENE_B, "CURTAIN_B", build);
    platform::SceneManager::LoadSceneNow(SCENE_A);
    Transition* first = Transition::Instance;
    ASSERT_NE(first, nullptr);

    // Unlike LoadSceneNow, this load is given frames to take effect; the second frame also leaves
    // time for the extra curtain to go.
    platform::SceneManager::LoadScene(SCENE_B);
    Frames(2);
    EXPECT_EQ(Transition::Instance, first);
    int curtains = 0;
    // Comparing Instance alone would miss a duplicate that was never registered, so the curtains
    // in the scene are counted as well.
    for (const GameObject* o : Scene::Objects()) {
        curtains += o->GetComponent<Transition>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(curtains, 1);
    first->Show();  // still a live object
    EXPECT_TRUE(first->IsShown);
}

TEST_F(TransitionTest, ASecondCurtainIsNeverDrawn) {
    Make();
    GameObject* second = Scene::Instantiate(Templates::Curtain);
    // It goes at the end of the frame, and must not show in that frame.
    EXPECT_FALSE(second->ActiveInHierarchy());
    Frames(1);
    // Only the address of the second object is compared, as the object itself may no longer exist
    // after the frame.
    EXPECT_NE(&Transition::Instance->GetGameObject(), second);
}

}  // namespace
