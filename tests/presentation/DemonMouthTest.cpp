// The demon's mouth: the tongue shows during the bonus popup and the game-over screen only.
#include "presentation/DemonMouth.h"

#include <gtest/gtest.h>

#include "platform/render/SpriteRenderer.h"
#include "scenes/GameTemplates.h"
#include "support/GameStateStub.h"
#include "support/PresentationView.h"

namespace {

using Enums::State;

TEST(DemonMouthTest, PokesItsTongueOutOnlyForThePopupAndTheEnd) {
    // Walks the enum by number, which relies on UNKNOWN and LOAD_SCENE being its two ends with no
    // gaps between. A state added outside that range would go untested.
    for (int s = static_cast<int>(State::UNKNOWN); s <= static_cast<int>(State::LOAD_SCENE); ++s) {
        const auto state = static_cast<State>(s);
        SCOPED_TRACE(Enums::Name(state));
        EXPECT_EQ(DemonMouth::ShowsTongue(state),
                  state == State::WAIT_FOR_POPUP || state == State::GAME_OVER);
    }
}

class DemonMouthSceneTest : public testsupport::PresentationView {};

TEST_F(DemonMouthSceneTest, FollowsTheStateOnTopOfTheStack) {
    platform::GameObject* head = platform::Scene::Instantiate(Templates::DemonHead);
    const auto* mouth = head->GetComponentInChildren<DemonMouth>();
    ASSERT_NE(mouth, nullptr);
    const auto& sprite = *mouth->GetGameObject().GetComponent<platform::SpriteRenderer>();

    engine.Frame(FRAME);
    EXPECT_EQ(sprite.Sprite(), mouth->MouthSprite) << "no game yet";

    // Created only after the first frame, so that frame has run without a game state and shown the
    // plain mouth.
    testsupport::GameStateStub game;
    struct Step {
        std::vector<State> stack;
        bool tongue;
    };
    // Only the last entry of a stack counts: the second and third steps hold the same states in a
    // different order and expect opposite sprites. One head goes through them all, so the tongue
    // has to go back in as well as come out.
    const Step steps[] = {
        {{State::PLAY}, false},
        {{State::PLAY, State::WAIT_FOR_SHATTER, State::WAIT_FOR_POPUP}, true},
        {{State::PLAY, State::WAIT_FOR_POPUP, State::WAIT_FOR_SHATTER}, false},
        {{State::PLAY, State::CHECK_LOSE, State::GAME_OVER}, true},
        {{State::PLAY, State::CHECK_LOSE, State::GAME_OVER, State::LOAD_SCENE}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(Enums::Name(step.stack.back()));
        game.Set(step.stack);
        // One frame after the change is all the mouth gets to swap its sprite.
        engine.Frame(FRAME);
        EXPECT_EQ(sprite.Sprite(), step.tongue ? mouth->TongueSprite : mouth->MouthSprite);
    }
}

}  // namespace
