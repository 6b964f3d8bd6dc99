// Sprite geometry in its three draw modes: flips in simple mode, the nine pieces of a sliced panel
// (and borders that shrink when the panel is smaller than them), and tiles cut to fit.
#include "platform/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"
#include "support/SpriteFolder.h"

namespace {

using platform::DrawList;
using platform::DrawMode;
using platform::GameObject;
using platform::Scene;
using platform::SpriteDef;
using platform::SpriteRenderer;
using platform::Vec2;

using Quad = testsupport::WorldQuad;

// Each drawing test runs a real frame through RenderSystem and compares the resulting quads in
// world units, so the expected numbers depend on the screen and camera set here, not on pixels.
class SpriteRendererTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        platform::Screen::Configure(1000, 2000, 0, 0);
        _camera = Scene::CreateGameObject("Main Camera")->AddComponent<platform::Camera>();
        // The size is half the view's height: 2000 pixels span 20 units and 1000 pixels span 10.
        // The tile count in AbsurdTiledSizeDrawsNothing depends on this view.
        _camera->SetOrthographicSize(10.0f);  // 100 pixels a unit
    }
    // Builds one frame holding a single sprite and returns its quads in the order they were drawn.
    // The object is removed before returning, because tests call this in a loop and count quads,
    // so a leftover sprite would add to the next result.
    std::vector<Quad> Draw(const SpriteDef& def) {
        GameObject* o = Scene::CreateGameObject("Sprite");
        o->AddComponent<SpriteRenderer>(def);
        DrawList list;
        platform::RenderSystem::BuildFrame(list);
        Scene::Destroy(o);
        Scene::EndOfFrame();
        return testsupport::WorldQuads(list, *_camera);
    }
    // Corner 0 is the bottom left and corner 1 the top right, each with its own texture
    // coordinates. The tolerance of 1e-4 units is a hundredth of a pixel at this scale.
    static void ExpectQuad(const Quad& q, const Quad& e) {
        const float got[8] = {q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1};
        const float want[8] = {e.x0, e.y0, e.x1, e.y1, e.u0, e.v0, e.u1, e.v1};
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(got[i], want[i], 1e-4f) << "component " << i;
        }
    }
    testsupport::SpriteFolder _assets;
    // Not owned: the camera belongs to an object created through Scene. It is set afresh in SetUp.
    platform::Camera* _camera = nullptr;
};

TEST_F(SpriteRendererTest, SimpleSpriteFlipsItsTextureNotItsPlace) {
    _assets.AddBox("sr_simple", 200, 100);
    struct Case {
        bool flipX, flipY;
        float u0, v0, u1, v1;
    };
    // v runs downwards, so an unflipped sprite has v = 1 at its bottom edge. flipX swaps u0 with
    // u1 and flipY swaps v0 with v1, while the corners stay put.
    const Case cases[] = {
        {false, false, 0, 1, 1, 0},
        {true, false, 1, 1, 0, 0},
        {false, true, 0, 0, 1, 1},
        {true, true, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY);
        const auto quads =
            Draw(SpriteDef{.sprite = "sr_simple", .flipX = c.flipX, .flipY = c.flipY});
        ASSERT_EQ(quads.size(), 1u);
        ExpectQuad(quads[0], {-1.0f, -0.5f, 1.0f, 0.5f, c.u0, c.v0, c.u1, c.v1});
    }
}

TEST_F(SpriteRendererTest, SlicedPanelKeepsItsCornersAndStretchesItsMiddle) {
    // 3 x 2 units with borders left 0.4, top 0.3, right 0.2, bottom 0.1.
    _assets.AddBox("sr_panel", 300, 200, "data-slice=\"40 30 20 10\"");
    const auto quads = Draw(
        SpriteDef{.sprite = "sr_panel", .drawMode = DrawMode::SLICED, .size = Vec2{6.0f, 4.0f}});
    ASSERT_EQ(quads.size(), 9u);
    // Borders keep their size in units whatever the panel's size: -3 + 0.4 = -2.6 on the left and
    // 3 - 0.2 = 2.8 on the right.
    const float xs[4] = {-3.0f, -2.6f, 2.8f, 3.0f};
    const float ys[4] = {-2.0f, -1.9f, 1.7f, 2.0f};
    // Texture cuts are fractions of the 3 x 2 source, not of the 6 x 4 panel.
    const float us[4] = {0.0f, 0.4f / 3.0f, 1.0f - 0.2f / 3.0f, 1.0f};
    const float vs[4] = {1.0f, 1.0f - 0.1f / 2.0f, 0.3f / 2.0f, 0.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "piece " << i << "," << j);
            // Pieces come row by row from the bottom, left to right within a row.
            ExpectQuad(quads[static_cast<size_t>(j * 3 + i)],
                       {xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]});
        }
    }
}

TEST_F(SpriteRendererTest, SlicedPanelSmallerThanItsBordersShrinksThem) {
    _assets.AddBox("sr_tight", 300, 200, "data-slice=\"40 30 20 10\"");
    // 0.3 wide for 0.6 of borders, 0.2 high for 0.4: both halve and the middle vanishes.
    const auto quads = Draw(
        SpriteDef{.sprite = "sr_tight", .drawMode = DrawMode::SLICED, .size = Vec2{0.3f, 0.2f}});
    // The exact count is left open, since the vanished middle pieces may or may not be emitted;
    // only the first and last corners are pinned down.
    ASSERT_GE(quads.size(), 4u);
    // The left border halves from 0.4 to 0.2, so it ends at -0.15 + 0.2 = 0.05. Its texture share
    // stays 0.4 / 3: the corner is squeezed, not cropped.
    ExpectQuad(quads.front(), {-0.15f, -0.1f, 0.05f, -0.05f, 0.0f, 1.0f, 0.4f / 3.0f, 0.95f});
    ExpectQuad(quads.back(), {0.05f, -0.05f, 0.15f, 0.1f, 1.0f - 0.2f / 3.0f, 0.15f, 1.0f, 0.0f});
    float area = 0.0f;
    for (const Quad& q : quads) {
        // A reversed piece would have negative area and could hide an overlap in the sum below.
        EXPECT_LE(q.x0, q.x1);
        EXPECT_LE(q.y0, q.y1);
        area += (q.x1 - q.x0) * (q.y1 - q.y0);
    }
    EXPECT_NEAR(area, 0.3f * 0.2f, 1e-4f) << "the corners meet without overlapping";
}

TEST_F(SpriteRendererTest, TilesStartBottomLeftAndTheLastAreCut) {
    _assets.AddBox("sr_tile", 100, 100);
    const auto quads =
        Draw(SpriteDef{.sprite = "sr_tile", .drawMode = DrawMode::TILED, .size = Vec2{2.5f, 1.5f}});
    // 2.5 x 1.5 units of 1-unit tiles need 3 columns and 2 rows.
    ASSERT_EQ(quads.size(), 6u);
    ExpectQuad(quads[0], {-1.25f, -0.75f, -0.25f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f});
    // The last column has only 0.5 units left, so u stops at 0.5 and the picture is cut, not
    // squeezed.
    ExpectQuad(quads[2], {0.75f, -0.75f, 1.25f, 0.25f, 0.0f, 1.0f, 0.5f, 0.0f});
    ExpectQuad(quads[5], {0.75f, 0.25f, 1.25f, 0.75f, 0.0f, 1.0f, 0.5f, 0.5f});
}

TEST_F(SpriteRendererTest, AbsurdTiledSizeDrawsNothing) {
    _assets.AddBox("sr_absurd", 100, 100);
    // The tile counts are a million, 1e24 (too many for a 64-bit integer) and 5000. The 64 x 64
    // grid below, 4096 tiles, still draws.
    for (const Vec2 size : {Vec2{1e6f, 1.0f}, Vec2{1e12f, 1e12f}, Vec2{5000.0f, 1.0f}}) {
        SCOPED_TRACE(size.x);
        EXPECT_TRUE(
            Draw(SpriteDef{.sprite = "sr_absurd", .drawMode = DrawMode::TILED, .size = size})
                .empty());
    }
    // The grid runs from -32 to 32, so tile edges fall on whole units. The view holds 10 x 20
    // tiles, and one more that only touches it on each side makes 12 x 22.
    EXPECT_EQ(
        Draw(SpriteDef{
                 .sprite = "sr_absurd", .drawMode = DrawMode::TILED, .size = Vec2{64.0f, 64.0f}})
            .size(),
        12u * 22u)
        << "the largest grid still draws: every tile on the 10 x 20 unit screen, edges touching";
}

TEST_F(SpriteRendererTest, NaturalSizeComesFromTheArtboard) {
    _assets.AddBox("sr_natural", 150, 75);
    GameObject* o = Scene::CreateGameObject("Sprite");
    auto* sprite = o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "sr_natural"});
    // 150 x 75 pixels at 100 pixels a unit; no frame has to be built first.
    EXPECT_EQ(sprite->NaturalSize(), (Vec2{1.5f, 0.75f}));
    sprite->SetSprite("");
    EXPECT_EQ(sprite->NaturalSize(), (Vec2{1.0f, 1.0f})) << "no picture: the unit square";
}

}  // namespace
