// Dust puffs: drift bounded by their force and counted per frame, shrinking as they fade, a life
// of 16 to 85 frames, and a reused puff that is white, unturned and full-sized again.
#include "presentation/Dust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/GameTemplates.h"
#include "support/PresentationView.h"

namespace {

using platform::GameObject;
using platform::Scene;
using platform::Vec3;

class DustTest : public testsupport::PresentationView {
protected:
    // Starts each puff switched off and lets Init turn it on, as happens on reuse. Init draws
    // random numbers, so a test that needs repeatable puffs must seed before calling this.
    std::vector<Dust*> Puffs(int count, float force) {
        std::vector<Dust*> puffs;
        for (int i = 0; i < count; ++i) {
            GameObject* o = Scene::Instantiate(Templates::Dust);
            o->SetActive(false);
            auto* dust = o->GetComponent<Dust>();
            dust->Init({}, force);
            puffs.push_back(dust);
        }
        return puffs;
    }
    // Returns only the alpha of the tint, which is the part that fades.
    static float Tint(const Dust& dust) {
        return dust.GetGameObject().GetComponent<platform::SpriteRenderer>()->GetColor().a;
    }
};

TEST_F(DustTest, DriftsAtMostAHundredthOfItsForcePerFrameOnEachAxis) {
    struct Case {
        float force;
        float bound;
    };
    for (const Case c : {Case{2.0f, 0.02f}, Case{5.0f, 0.05f}}) {
        SCOPED_TRACE(c.force);
        platform::Random::Seed(3);
        const std::vector<Dust*> puffs = Puffs(200, c.force);
        std::vector<Vec3> before;
        // Positions are taken after Init and before the frame, so the difference is exactly one
        // frame of drift.
        for (const Dust* dust : puffs) {
            before.push_back(dust->GetTransform().Position());
        }
        engine.Frame(FRAME);
        float fastest = 0.0f;
        for (size_t i = 0; i < puffs.size(); ++i) {
            const Vec3 step = puffs[i]->GetTransform().Position() - before[i];
            // The bound is force / 100, so force 2 allows 0.02 a frame. The factor 1.0001 leaves
            // room for rounding in the subtraction.
            EXPECT_LE(std::abs(step.x), c.bound * 1.0001f);
            EXPECT_LE(std::abs(step.y), c.bound * 1.0001f);
            fastest = std::max({fastest, std::abs(step.x), std::abs(step.y)});
        }
        // The upper bound alone would also pass for puffs that hardly move, so the fastest of the
        // 400 axis steps must come within 5 % of it.
        EXPECT_GT(fastest, c.bound * 0.95f) << "the force sets the drift";
    }
}

TEST_F(DustTest, DriftsTheSameDistancePerFrameWhateverTheFrameTime) {
    std::vector<Vec3> reference;
    for (const float seconds : {1.0f / 60.0f, 1.0f / 30.0f}) {
        SCOPED_TRACE(seconds);
        // Seeded again in each pass, so both sets of puffs start with the same draws and only the
        // frame time differs.
        platform::Random::Seed(9);
        const std::vector<Dust*> puffs = Puffs(10, 5.0f);
        Frames(10, seconds);
        for (size_t i = 0; i < puffs.size(); ++i) {
            const Vec3 at = puffs[i]->GetTransform().Position();
            // The first pass fills the list: at the tenth puff it holds 9 entries, and the push
            // makes it 10. From then on the condition is false, so the second pass compares, and
            // does so exactly.
            if (reference.size() < puffs.size()) {
                reference.push_back(at);
            } else {
                EXPECT_EQ(at, reference[i]) << "puff " << i;
            }
        }
    }
}

TEST_F(DustTest, ShrinksWithItsAlphaAndLivesSixteenToEightyFiveFrames) {
    platform::Random::Seed(5);
    const std::vector<Dust*> puffs = Puffs(300, 2.0f);
    // Read before the first frame, while the scale is still the full size that Init gave and the
    // alpha has not been applied to it.
    std::vector<float> fullSize;
    for (const Dust* dust : puffs) {
        fullSize.push_back(dust->GetTransform().LocalScale().x);
    }
    for (int frame = 1; frame <= 85; ++frame) {
        engine.Frame(FRAME);
        for (size_t i = 0; i < puffs.size(); ++i) {
            const Dust& dust = *puffs[i];
            // A puff missing after frame 15 or sooner fails here, which also catches one that Init
            // never switched on. Retired puffs are skipped because the size rule is checked only
            // while they are visible.
            if (!dust.GetGameObject().ActiveSelf()) {
                EXPECT_GE(frame, 16) << "puff " << i;
                continue;
            }
            const Vec3 scale = dust.GetTransform().LocalScale();
            // A puff of full size 1.2 at alpha 0.5 measures 0.6. The clamp keeps an alpha above 1
            // from asking for more than the full size.
            EXPECT_NEAR(scale.x, fullSize[i] * std::min(Tint(dust), 1.0f), 1e-5f);
            EXPECT_EQ(scale.y, scale.x);
        }
    }
    // A puff may still be on when frame 85 is checked, so the end is tested one frame later.
    engine.Frame(FRAME);
    for (const Dust* dust : puffs) {
        EXPECT_FALSE(dust->GetGameObject().ActiveSelf());
    }
}

TEST_F(DustTest, AReusedPuffIsWhiteUnturnedAndFullSizedAgain) {
    platform::Random::Seed(12);
    Dust& dust = *Puffs(1, 5.0f).front();
    Frames(90);
    ASSERT_FALSE(dust.GetGameObject().ActiveSelf());
    // Must be read before Init, which sets the scale anew.
    const float faded = dust.GetTransform().LocalScale().x;

    dust.Init({1.0f, -1.0f, 0.0f}, 5.0f);
    const platform::Color tint =
        dust.GetGameObject().GetComponent<platform::SpriteRenderer>()->GetColor();
    EXPECT_EQ(tint.r, 1.0f);
    EXPECT_EQ(tint.g, 1.0f);
    EXPECT_EQ(tint.b, 1.0f);
    EXPECT_GE(tint.a, 0.4f);
    EXPECT_LE(tint.a, 0.85f);
    EXPECT_EQ(dust.GetTransform().LocalEulerAngles(), Vec3(0.0f, 0.0f, 0.0f));
    const Vec3 scale = dust.GetTransform().LocalScale();
    EXPECT_GE(scale.x, 0.8f);
    EXPECT_LE(scale.x, 1.2f);
    EXPECT_EQ(scale.y, scale.x);
    // 0.8 * 0.4 = 0.32 is the smallest full size times the lowest starting alpha, so anything
    // below it can only come from fading.
    EXPECT_LT(faded, 0.8f * 0.4f) << "it had shrunk before";
}

}  // namespace
