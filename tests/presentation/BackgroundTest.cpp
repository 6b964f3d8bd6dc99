// The game backdrop: sized by the screen's longer side, still for 0.6 s, then a 2 s zoom with a
// slight overshoot that ends exactly on the zoomed size.
#include "presentation/Background.h"

#include <gtest/gtest.h>

#include "scenes/GameTemplates.h"
#include "support/EngineChecks.h"
#include "support/PresentationView.h"

namespace {

using platform::Scene;
using platform::Vec3;

class BackgroundTest : public testsupport::PresentationView {};

TEST_F(BackgroundTest, CoversTheScreenByItsLongerSide) {
    struct Case {
        int width, height;
        float side;  // the longer visible side in units; the camera always shows 14 high
    };
    for (const Case c : {Case{1080, 2340, 14.0f}, Case{2340, 1080, 14.0f * 2340 / 1080},
                         Case{1536, 2048, 14.0f}, Case{2048, 1536, 14.0f * 2048 / 1536}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Configure(c.width, c.height);
        const float s = c.side;
        platform::GameObject* backdrop = Scene::Instantiate(Templates::GameBackground);
        engine.Frame(FRAME);
        testsupport::ExpectNear(backdrop->GetTransform().LocalScale(), {s, s, 0.0f}, 1e-4f);
        const float zoom = backdrop->GetComponent<Background>()->ZoomScale;
        Frames(200);
        testsupport::ExpectNear(backdrop->GetTransform().LocalScale(), {zoom * s, zoom * s, 0.0f},
                                1e-4f);
        Scene::Destroy(backdrop);
    }
}

TEST_F(BackgroundTest, WaitsThenZoomsWithAnOvershootAndEndsExactly) {
    platform::GameObject* backdrop = Scene::Instantiate(Templates::GameBackground);
    const float zoom = backdrop->GetComponent<Background>()->ZoomScale;
    ASSERT_GT(zoom, 1.0f);
    const float s = 14.0f;
    const auto size = [&] { return backdrop->GetTransform().LocalScale().x; };
    // Sixteenth-second frames add up without rounding.
    const float frame = 0.0625f;

    Frames(8, frame);  // 0.5 s
    EXPECT_NEAR(size(), s, 1e-5f) << "still waiting";
    Frames(2, frame);  // 0.625 s
    EXPECT_GT(size(), s);
    EXPECT_LT(size(), zoom * s);

    Frames(30, frame);  // 2.5 s
    EXPECT_GT(size(), zoom * s) << "overshoots before it settles";
    Frames(2, frame);  // 2.625 s: past the end
    const Vec3 end{zoom * s, zoom * s, 0.0f};
    EXPECT_EQ(backdrop->GetTransform().LocalScale(), end);
    Frames(30, frame);
    EXPECT_EQ(backdrop->GetTransform().LocalScale(), end);
}

}  // namespace
