// The demon's eyes: each pupil glances a tenth of a unit towards the dragged die, covering 30 %
// of the way each frame, and drifts back to the centre in every other state.
#include "presentation/DemonPupil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Dice.h"
#include "scenes/GameTemplates.h"
#include "support/EngineChecks.h"
#include "support/GameStateStub.h"
#include "support/PresentationView.h"

namespace {

using Enums::State;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;

TEST(DemonPupilTest, LooksATenthOfAUnitTowardsTheDieWhateverItsDistance) {
    struct Case {
        Vec3 eye, die, look;
    };
    const float d = 0.1f / std::sqrt(2.0f);
    const Case cases[] = {
        {{0.0f, 4.0f}, {3.0f, 4.0f}, {0.1f, 0.0f}},
        {{-1.0f, 4.45f}, {-1.0f, -2.0f}, {0.0f, -0.1f}},
        {{1.0f, 1.0f}, {2.0f, 2.0f}, {d, d}},
        {{1.0f, 1.0f}, {1.001f, 1.0f}, {0.1f, 0.0f}},
        {{1.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}},       // on the eye: the centre
        {{0.0f, 0.0f}, {0.000001f, 0.0f}, {0.0f, 0.0f}},  // too close to tell a direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.die.x << "," << c.die.y);
        testsupport::ExpectNear(DemonPupil::LookOffset(c.eye, c.die), c.look, 1e-6f);
    }
}

TEST(DemonPupilTest, CoversThirtyPercentOfTheRemainingWayEachFrame) {
    Vec3 pupil{};
    pupil = DemonPupil::StepPupil(pupil, 0.1f, -0.05f);
    testsupport::ExpectNear(pupil, {0.03f, -0.015f, 0.0f}, 1e-7f);
    pupil = DemonPupil::StepPupil(pupil, 0.1f, -0.05f);
    testsupport::ExpectNear(pupil, {0.051f, -0.0255f, 0.0f}, 1e-7f);
    for (int i = 0; i < 40; ++i) {
        pupil = DemonPupil::StepPupil(pupil, 0.0f, 0.0f);
    }
    testsupport::ExpectNear(pupil, {}, 1e-6f);
}

class DemonEyesTest : public testsupport::PresentationView {
protected:
    void SetUp() override {
        PresentationView::SetUp();
        // Where the board leaves the head once it rests.
        GameObject* head = Scene::Instantiate(Templates::DemonHead);
        head->GetTransform().SetLocalPosition({0.0f, 3.1f, 0.0f});
        eyes = head->GetComponentsInChildren<DemonPupil>();
        ASSERT_EQ(eyes.size(), 2u);
        GameObject* die = Scene::Instantiate([](GameObject* parent) {
            GameObject* o = Scene::CreateGameObject("Die", parent);
            o->AddComponent<Dice>()->TutorialMode = true;
            return o;
        });
        dice = die->GetComponent<Dice>();
        dice->SetEnabled(false);  // held still wherever the test puts it
        game.Game().TargetDice = dice;
    }
    static Vec3 Pupil(const DemonPupil* eye) {
        return eye->GetGameObject().FindChild("Pupil")->GetTransform().LocalPosition();
    }
    // Puts the die at the eyes' height, far to the right.
    void DieRightOfTheEyes() {
        const float y = eyes[0]->GetTransform().Position().y;
        dice->GetTransform().SetPosition({10.0f, y, 0.0f});
    }

    testsupport::GameStateStub game;
    std::vector<DemonPupil*> eyes;
    Dice* dice = nullptr;
};

TEST_F(DemonEyesTest, FollowTheDraggedDieWithinATenthOfAUnit) {
    game.Set({State::PLAY, State::CHECK_LOSE, State::CHECK_ROLL, State::CHECK_CLEAR,
              State::DROP_DICE, State::DRAG_DICE});
    DieRightOfTheEyes();
    for (int frame = 0; frame < 30; ++frame) {
        engine.Frame(FRAME);
        for (const DemonPupil* eye : eyes) {
            EXPECT_LE(Pupil(eye).Magnitude(), 0.1f + 1e-6f);
        }
    }
    for (const DemonPupil* eye : eyes) {
        testsupport::ExpectNear(Pupil(eye), {0.1f, 0.0f, 0.0f}, 1e-4f);
    }

    // Straight below the left eye: that pupil turns to look down.
    const Vec3 leftEye = eyes[0]->GetTransform().Position();
    dice->GetTransform().SetPosition({leftEye.x, -3.0f, 0.0f});
    Frames(30);
    testsupport::ExpectNear(Pupil(eyes[0]), {0.0f, -0.1f, 0.0f}, 1e-4f);
}

TEST_F(DemonEyesTest, DriftBackToTheCentreInEveryOtherState) {
    struct Case {
        std::vector<State> stack;
        Dice* target;
    };
    const Case cases[] = {
        // Released: the die flies home to the deck, and the eyes let it go.
        {{State::PLAY, State::CHECK_LOSE, State::DROP_DICE}, dice},
        {{State::PLAY}, dice},
        {{State::PLAY, State::WAIT_FOR_POPUP}, dice},
        {{State::PLAY, State::DRAG_DICE}, nullptr},  // nothing to look at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Enums::Name(c.stack.back()));
        game.Set({State::PLAY, State::DRAG_DICE});
        game.Game().TargetDice = dice;
        DieRightOfTheEyes();
        Frames(30);
        ASSERT_GT(Pupil(eyes[0]).x, 0.09f);

        game.Set(c.stack);
        game.Game().TargetDice = c.target;
        const float from = Pupil(eyes[0]).x;
        engine.Frame(FRAME);
        EXPECT_NEAR(Pupil(eyes[0]).x, from * 0.7f, 1e-6f);
        Frames(40);
        for (const DemonPupil* eye : eyes) {
            testsupport::ExpectNear(Pupil(eye), {}, 1e-5f);
        }
    }
}

}  // namespace
