// Dice shards: their start from a place on the die, twenty solid frames before they fade, a life
// counted in frames whatever the frame time, and retirement once they fall out of view.
#include "presentation/DiceShard.h"

#include <gtest/gtest.h>

#include "platform/core/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/GameTemplates.h"
#include "support/EngineChecks.h"
#include "support/PresentationView.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;

constexpr Color RED{0.87f, 0.28f, 0.28f, 0.5f};

class DiceShardTest : public testsupport::PresentationView {
protected:
    DiceShard& NewShard() {
        GameObject* o = Scene::Instantiate(Templates::DiceShard);
        o->SetActive(false);  // as its pool keeps it
        return *o->GetComponent<DiceShard>();
    }
    // The tint of the one quad the last frame drew.
    uint8_t DrawnAlpha() const {
        const auto& vertices = engine.LastFrame().vertices;
        EXPECT_EQ(vertices.size(), 4u);
        return vertices.empty() ? 0 : vertices[0].a;
    }
};

TEST_F(DiceShardTest, StartsFromItsPlaceOnTheDieWithTheDrawsInTheirOrder) {
    platform::Random::Seed(41);
    platform::RandomEngine replay(41);
    const float vx = replay.Range(0.1f, 0.4f), vy = replay.Range(0.1f, 0.3f);
    const float s = replay.Range(1.1f, 1.3f);
    const int turn = replay.Range(0, 360);
    const float tumble = replay.Range(-3.0f, 3.0f), spin = replay.Range(-8.0f, 8.0f);

    DiceShard& shard = NewShard();
    const Vec3 offset{0.3125f, -0.1875f, 0.0f};
    shard.Init({1.0f, 2.0f, 0.0f}, offset, RED);

    // Drawn one step out from the die: the burst pushes it outward and up.
    const platform::Transform& t = shard.GetTransform();
    testsupport::ExpectNear(
        t.Position(),
        {1.0f + offset.x + offset.x * vx, 2.0f + offset.y + offset.y * vy + 0.1f, 0.0f}, 1e-6f);
    testsupport::ExpectNear(t.LocalScale(), {s, s, 0.0f}, 1e-6f);
    testsupport::ExpectNear(t.LocalEulerAngles(), {0.0f, tumble, static_cast<float>(turn) + spin},
                            1e-4f);
    const Color tint = shard.GetGameObject().GetComponent<platform::SpriteRenderer>()->GetColor();
    EXPECT_EQ(tint.r, RED.r);
    EXPECT_EQ(tint.g, RED.g);
    EXPECT_EQ(tint.b, RED.b);
    EXPECT_TRUE(shard.GetGameObject().ActiveSelf());
}

TEST_F(DiceShardTest, IsDrawnSolidForTwentyFramesThenFades) {
    NewShard().Init({}, {}, RED);
    for (int frame = 1; frame <= 20; ++frame) {
        engine.Frame(FRAME);
        ASSERT_EQ(DrawnAlpha(), 255) << "frame " << frame;
    }
    engine.Frame(FRAME);
    EXPECT_LT(DrawnAlpha(), 255);
    EXPECT_GT(DrawnAlpha(), 200);
}

TEST_F(DiceShardTest, LivesFortyFramesHoweverLongTheFramesAre) {
    // A slow frame does not age a shard faster: it lives a number of frames, not of seconds.
    for (const float seconds : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f}) {
        SCOPED_TRACE(seconds);
        DiceShard& shard = NewShard();
        shard.Init({}, {}, RED);
        Frames(39, seconds);
        EXPECT_TRUE(shard.GetGameObject().ActiveSelf()) << "still fading in view";
        Frames(2, seconds);
        EXPECT_FALSE(shard.GetGameObject().ActiveSelf());
    }
}

TEST_F(DiceShardTest, FallingBelowTheScreenRetiresItWhileStillOpaque) {
    // Started just inside the bottom edge (y = -7) and never moving up.
    DiceShard& shard = NewShard();
    shard.Init({0.0f, -5.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, RED);
    engine.Frame(FRAME);
    ASSERT_EQ(DrawnAlpha(), 255) << "seen on screen first";
    Frames(19);
    EXPECT_FALSE(shard.GetGameObject().ActiveSelf());
    EXPECT_LT(shard.GetTransform().Position().y, -7.0f);
}

}  // namespace
