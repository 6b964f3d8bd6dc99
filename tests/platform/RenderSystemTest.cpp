// Building a frame: what is drawn, in which order, where on the screen, in which tint, and the
// notice an object gets when its picture leaves the view.
#include "platform/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"
#include "support/SpriteFolder.h"

namespace {

using platform::Camera;
using platform::Color;
using platform::DrawList;
using platform::GameObject;
using platform::Scene;
using platform::SpriteDef;
using platform::SpriteRenderer;
using platform::Vec3;
using platform::RenderSystem::BuildFrame;

// Sits on the same object as a SpriteRenderer and adds one to Count for every OnBecameInvisible
// call, so a test can compare the running total after each BuildFrame.
class VisibilityCounter final : public platform::Component {
public:
    void OnBecameInvisible() override { ++Count; }
    int Count = 0;
};

class RenderSystemTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        platform::Screen::Configure(1080, 2340, 0, 0);
        _camera = Scene::CreateGameObject("Main Camera")->AddComponent<Camera>();
        _camera->SetOrthographicSize(7.0f);
        _camera->SetBackgroundColor({0.2f, 0.4f, 0.6f, 1.0f});
    }
    // The scene owns the object returned; tests only borrow the pointer. The position is set
    // before the renderer is added, and `at` defaults to the origin.
    GameObject* Sprite(const std::string& name, SpriteDef def, Vec3 at = {}) {
        GameObject* o = Scene::CreateGameObject(name);
        o->GetTransform().SetLocalPosition(at);
        o->AddComponent<SpriteRenderer>(def);
        return o;
    }
    testsupport::SpriteFolder _assets;
    // Borrowed from the scene. Tests use it to turn vertices back into world units and to switch
    // the view off.
    Camera* _camera = nullptr;
};

// Layer outranks order, and order outranks creation. Background with order 9 still lies below
// Default with order 0, and within Dice the sprite of order -2 comes before the one of order 3,
// although both were created in a different sequence.
TEST_F(RenderSystemTest, LayersThenOrderThenCreationDecideWhatIsOnTop) {
    struct Entry {
        const char* sprite;
        const char* layer;
        int order;
    };
    // Created in this order; drawn back to front in the order of the numbers in their names.
    const Entry entries[] = {
        {"rs_order_5", "UI", 0},         {"rs_order_2", "Board", 0},
        {"rs_order_3", "Dice", -2},      {"rs_order_6", "Transition", 0},
        {"rs_order_4", "Dice", 3},       {"rs_order_0", "Background", 9},
        {"rs_order_1", "Nonsense", 0},    // an unknown layer draws on Default, below Board
        {"rs_order_7", "Transition", 0},  // same layer and order: the later one is on top
    };
    // A batch carries only the asset id, so this maps it back to the sprite's name. Every entry
    // has its own picture, so no two can merge, and the batches stand one to one for the sprites.
    std::map<uint32_t, std::string> byAsset;
    for (const Entry& e : entries) {
        _assets.AddBox(e.sprite, 100, 100);
        Sprite(e.sprite, SpriteDef{.sprite = e.sprite, .layer = e.layer, .order = e.order});
        byAsset[platform::Assets::SpriteId(e.sprite)] = e.sprite;
    }
    DrawList list;
    BuildFrame(list);
    std::vector<std::string> drawn;
    for (const auto& b : list.batches) {
        drawn.push_back(byAsset[b.texture.asset]);
    }
    EXPECT_EQ(drawn,
              (std::vector<std::string>{"rs_order_0", "rs_order_1", "rs_order_2", "rs_order_3",
                                        "rs_order_4", "rs_order_5", "rs_order_6", "rs_order_7"}));
    // The clear colour comes from the camera and the size from Screen::Configure, both set in
    // SetUp.
    EXPECT_EQ(list.clear, (Color{0.2f, 0.4f, 0.6f, 1.0f}));
    EXPECT_EQ(list.width, 1080);
    EXPECT_EQ(list.height, 2340);
}

// 100 x 50 pixels make 1 x 0.5 units, centred on the object: at (1, -2) that spans x from 0.5 to
// 1.5 and y from -2.25 to -1.75.
TEST_F(RenderSystemTest, SpriteCoversItsArtboardAtItsPlaceInTheTint) {
    _assets.AddBox("rs_wide", 100, 50);  // 1 x 0.5 units
    Sprite("Wide", SpriteDef{.sprite = "rs_wide", .color = {1.0f, 0.5f, 0.0f, 0.25f}},
           {1.0f, -2.0f});
    DrawList list;
    BuildFrame(list);
    // One sprite is a quad of four corners, drawn as two triangles with six indices.
    ASSERT_EQ(list.vertices.size(), 4u);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].indexCount, 6u);
    const auto quads = testsupport::WorldQuads(list, *_camera);
    EXPECT_NEAR(quads[0].x0, 0.5f, 1e-3f);
    EXPECT_NEAR(quads[0].y0, -2.25f, 1e-3f);
    EXPECT_NEAR(quads[0].x1, 1.5f, 1e-3f);
    EXPECT_NEAR(quads[0].y1, -1.75f, 1e-3f);
    // Channels are rounded to the nearest byte, not cut off: 0.5 * 255 = 127.5 becomes 128, and
    // 0.25 * 255 = 63.75 becomes 64.
    const auto& v = list.vertices[0];
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.g, 128);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(v.a, 64);
    // Rasterized at the pixels it covers, rounded up to a size bucket.
    EXPECT_GE(list.batches[0].texture.width, 167);
    // At 167.14 pixels a unit, the width of 1 unit covers 167 whole pixels and the height of 0.5
    // covers 83. Only lower bounds are checked, since the bucket may be larger.
    EXPECT_GE(list.batches[0].texture.height, 83);
}

// Four separate reasons to skip a sprite share one frame: an inactive object, a disabled renderer,
// a zero alpha and a picture that does not exist. The list must stay empty, so a single one
// slipping through fails the test.
TEST_F(RenderSystemTest, HiddenAndTransparentSpritesDrawNothing) {
    _assets.AddBox("rs_hidden", 100, 100);
    GameObject* inactive = Sprite("Inactive", SpriteDef{.sprite = "rs_hidden"});
    inactive->SetActive(false);
    Sprite("Disabled", SpriteDef{.sprite = "rs_hidden"})
        ->GetComponent<SpriteRenderer>()
        ->SetEnabled(false);
    Sprite("Clear", SpriteDef{.sprite = "rs_hidden", .color = Color::Clear()});
    Sprite("No Picture", SpriteDef{.sprite = "rs_never_written"});
    DrawList list;
    BuildFrame(list);
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.batches.empty());
}

// A and B follow each other with one picture and merge. D has that picture too, but C must be
// painted between them, so joining D to the first batch would break the drawing order.
TEST_F(RenderSystemTest, NeighboursWithTheSamePictureShareABatch) {
    _assets.AddBox("rs_die", 100, 100);
    _assets.AddBox("rs_pips", 100, 100);
    Sprite("A", SpriteDef{.sprite = "rs_die", .layer = "Dice"}, {-1, 0});
    Sprite("B", SpriteDef{.sprite = "rs_die", .layer = "Dice"}, {1, 0});
    Sprite("C", SpriteDef{.sprite = "rs_pips", .layer = "Dice", .order = 1});
    Sprite("D", SpriteDef{.sprite = "rs_die", .layer = "Dice", .order = 2});
    DrawList list;
    BuildFrame(list);
    ASSERT_EQ(list.batches.size(), 3u);
    // Six indices a sprite: A and B take 0 to 11, C starts at 12, D at 18, and the total is 24.
    EXPECT_EQ(list.batches[0].indexCount, 12u);
    EXPECT_EQ(list.batches[1].firstIndex, 12u);
    EXPECT_EQ(list.batches[2].firstIndex, 18u);
    EXPECT_EQ(list.indices.size(), 24u);
    // Quads after the first must point at their own vertices, and an index past the end would read
    // outside the vertex list.
    for (const int index : list.indices) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(list.vertices.size()));
    }
}

// The notice belongs to the change from in view to out of view, as seen by successive BuildFrame
// calls. Hiding an object in view gives none, and showing it again off screen gives none either,
// because it was not in view just before.
TEST_F(RenderSystemTest, LeavingTheViewIsToldOnceAndHidingIsNot) {
    _assets.AddBox("rs_shard", 50, 50);
    GameObject* shard = Sprite("Shard", SpriteDef{.sprite = "rs_shard", .layer = "Particles"});
    auto* counter = shard->AddComponent<VisibilityCounter>();
    DrawList list;
    struct Step {
        const char* what;
        Vec3 at;
        bool active;
        int told;  // notices so far
    };
    // The steps form one sequence on one object, so each expected total depends on those before
    // it. The shard is 0.5 units wide: at (3, 6.9) it spans y from 6.65 to 7.15 and so straddles
    // the top edge at 7.
    const Step steps[] = {
        {"in view", {0, 0}, true, 0},
        {"flies off the top", {0, 9}, true, 1},
        {"stays off", {0, 20}, true, 1},
        {"comes back", {3, 6.9f}, true, 1},  // partly inside still counts as in view
        {"off the side", {-6, 0}, true, 2},
        {"back in", {0, 0}, true, 2},
        {"hidden", {0, 0}, false, 2},
        {"shown off screen", {0, -30}, true, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        shard->GetTransform().SetLocalPosition(s.at);
        shard->SetActive(s.active);
        BuildFrame(list);
        EXPECT_EQ(counter->Count, s.told);
    }
}

TEST_F(RenderSystemTest, WithoutACameraNothingIsDrawn) {
    _assets.AddBox("rs_lonely", 100, 100);
    Sprite("Lonely", SpriteDef{.sprite = "rs_lonely"});
    // With its only camera disabled, the frame falls back to black instead of keeping the
    // background colour set in SetUp.
    _camera->SetEnabled(false);
    DrawList list;
    BuildFrame(list);
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_EQ(list.clear, Color::Black());
}

TEST_F(RenderSystemTest, WhileASceneIsBuiltOverFramesOnlyKeptObjectsDrawAsTheLastCameraShowed) {
    _assets.AddBox("rs_curtain", 100, 100);
    _assets.AddBox("rs_scene", 100, 100);
    GameObject* curtain = Sprite("Curtain", SpriteDef{.sprite = "rs_curtain"}, {0.5f, 0.5f});
    // Main Camera is not kept, so the load takes it away while the curtain stays. The frames in
    // between must still use the view that camera last gave.
    Scene::DontDestroyOnLoad(curtain);
    constexpr int SCENE = 902;
    platform::SceneManager::Register(
        SCENE, "sliced",
        std::vector<platform::SceneManager::Builder>{
            [] {
                // The new scene's camera sees the world at another scale and colour.
                auto* camera = Scene::CreateGameObject("New Camera")->AddComponent<Camera>();
                // Size 3 instead of 7 would put the curtain's vertices elsewhere on the screen, so
                // taking up the new camera too early shows in the comparison below.
                camera->SetOrthographicSize(3.0f);
                camera->SetBackgroundColor(Color::White());
            },
            [this] { Sprite("Scene Sprite", SpriteDef{.sprite = "rs_scene"}); }, [] {}});
    double clock = 0.0;
    // Each reading moves the clock by 1.0, past the budget of 0.5, so the load cannot finish
    // within a single frame.
    platform::SceneManager::SetSlicedLoads(0.5, [&clock] { return clock += 1.0; });
    // Restores loading at once on every way out, a failed ASSERT included. It is declared after
    // `clock`, so it is destroyed first and the callback is gone before the variable it refers to.
    struct AtOnceAgain {
        ~AtOnceAgain() { platform::SceneManager::SetSlicedLoads(0.0, nullptr); }
    } atOnceAgain;
    DrawList before;
    BuildFrame(before);
    ASSERT_EQ(before.vertices.size(), 4u);

    platform::SceneManager::LoadScene(SCENE);
    int frames = 0;
    // The first RunFrame lets the requested load begin, since it waits for the end of a frame. The
    // cap of 50 ends the loop should the load never finish.
    for (testsupport::RunFrame(); platform::SceneManager::Loading() && frames < 50; ++frames) {
        DrawList during;
        BuildFrame(during);
        ASSERT_EQ(during.vertices.size(), 4u) << "the curtain alone";
        EXPECT_EQ(during.clear, before.clear);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(during.vertices[i].x, before.vertices[i].x);
            EXPECT_EQ(during.vertices[i].y, before.vertices[i].y);
        }
        testsupport::RunFrame();
    }
    // Without this, a load that finished at once would skip the loop and its checks would pass
    // unseen.
    EXPECT_GT(frames, 1);
    DrawList after;
    BuildFrame(after);
    // Four vertices for the curtain and four for the scene's sprite, now under the new camera's
    // white background.
    EXPECT_EQ(after.vertices.size(), 8u) << "the scene's own sprite once it is up";
    EXPECT_EQ(after.clear, Color::White());
}

}  // namespace

namespace {

// Matches by picture alone and ignores the requested size; the size is compared separately at the
// end of the test.
bool Names(const DrawList& list, const std::string& sprite) {
    const uint32_t id = platform::Assets::SpriteId(sprite);
    return std::any_of(list.offScreen.begin(), list.offScreen.end(),
                       [&](const platform::TextureRequest& r) { return r.asset == id; });
}

// A scene's first frame names what its sprites will show later, hidden ones and a sprite's later
// pictures, at the size they would be drawn now, for a device to make them ahead; it draws none
// of them, and the frames after it name nothing more.
TEST_F(RenderSystemTest, ASceneFirstFrameNamesThePicturesItsSpritesShowLater) {
    _assets.AddBox("ahead_shown", 100, 100);
    _assets.AddBox("ahead_hidden", 200, 100);
    _assets.AddBox("ahead_later", 100, 100);
    _assets.AddBox("ahead_faded", 100, 100);
    GameObject* shown = Sprite("shown", {.sprite = "ahead_shown"});
    shown->GetComponent<SpriteRenderer>()->SetLaterSprites({"ahead_later"});
    GameObject* hiddenObject = Sprite("hidden", {.sprite = "ahead_hidden"}, {0.0f, 2.0f, 0.0f});
    hiddenObject->SetActive(false);
    // Inactive and fully transparent at once, and its picture must still be named.
    Sprite("faded", {.sprite = "ahead_faded", .color = {1, 1, 1, 0}})->SetActive(false);
    DrawList first;
    // Has to come before BuildFrame and holds for one frame: the second BuildFrame below names
    // nothing.
    platform::RenderSystem::NameAheadNextFrame();
    BuildFrame(first);
    ASSERT_EQ(first.batches.size(), 1u) << "only the shown sprite is drawn";
    EXPECT_EQ(first.batches[0].texture.asset, platform::Assets::SpriteId("ahead_shown"));
    for (const char* name : {"ahead_hidden", "ahead_later", "ahead_faded"}) {
        EXPECT_TRUE(Names(first, name)) << name;
    }
    DrawList next;
    BuildFrame(next);
    EXPECT_TRUE(next.offScreen.empty());

    // Named at the size it is drawn at once shown.
    ASSERT_TRUE(Names(first, "ahead_hidden"));
    // Copies the request. The ASSERT just before guarantees a match, so the end iterator is not
    // dereferenced.
    const auto named = *std::find_if(first.offScreen.begin(), first.offScreen.end(), [](auto& r) {
        return r.asset == platform::Assets::SpriteId("ahead_hidden");
    });
    hiddenObject->SetActive(true);
    DrawList shownList;
    BuildFrame(shownList);
    // Both sprites share layer and order, so the one created later is batch 1. Comparing the whole
    // request, not just its asset, shows that the size named ahead is the size drawn.
    ASSERT_EQ(shownList.batches.size(), 2u);
    EXPECT_EQ(shownList.batches[1].texture, named);
}

}  // namespace
