// Board spaces: a random quarter turn each, and the "Blocked" marker that starts clear, shows
// over a space the dragged die may not take and clears when the drag ends.
#include "presentation/BoardSpace.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/GameTemplates.h"
#include "support/PresentationView.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Scene;

class BoardSpaceTest : public testsupport::PresentationView {};

// With 200 spaces an even spread is 50 for each turn, so more than 25 is a loose bound, and the
// fixed seed makes the counts repeat. The angles are float keys compared exactly, so a turn that
// is off by a rounding error would count as a fifth entry.
TEST_F(BoardSpaceTest, TurnsEachSpaceByOneOfTheFourQuarterTurns) {
    platform::Random::Seed(8);
    std::map<float, int> turns;
    for (int i = 0; i < 200; ++i) {
        const platform::Vec3 e =
            Scene::Instantiate(Templates::BoardSpace)->GetTransform().LocalEulerAngles();
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(e.y, 0.0f);
        ++turns[e.z];
    }
    // Checked before the loop below, because turns[z] would itself add an empty entry for an angle
    // that never came up.
    ASSERT_EQ(turns.size(), 4u);
    for (const float z : {0.0f, 90.0f, 180.0f, 270.0f}) {
        EXPECT_GT(turns[z], 25) << z;
    }
}

TEST_F(BoardSpaceTest, MarksOnlyTheSpacesTheDieMayNotTake) {
    GameObject* object = Scene::Instantiate(Templates::BoardSpace);
    auto& space = *object->GetComponent<BoardSpace>();
    const auto& marker = *object->FindChild("Blocked")->GetComponent<platform::SpriteRenderer>();
    constexpr Color CLEAR{1.0f, 1.0f, 1.0f, 0.0f};
    EXPECT_EQ(marker.GetColor(), CLEAR) << "a new space is unmarked";

    struct Step {
        const char* call;
        Color after;
    };
    // The steps run in order on one space. The third shows that a permitted drop does not wipe a
    // marker already shown; only ClearDropZone does. The fifth shows that clearing twice does no
    // harm.
    const Step steps[] = {
        {"may drop", CLEAR},
        {"may not drop", Color::White()},
        {"may drop", Color::White()},
        {"clear", CLEAR},
        {"clear", CLEAR},
        {"may not drop", Color::White()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.call);
        // Copied into a string so that == compares the text and not the pointers.
        const std::string call = step.call;
        if (call == "clear") {
            space.ClearDropZone();
        } else {
            space.DisplayDropZone(call == "may drop");
        }
        EXPECT_EQ(marker.GetColor(), step.after);
    }
}

}  // namespace
