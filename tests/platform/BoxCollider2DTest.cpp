// The touch hit test: which colliders a point cast reports, through turns, scales, offsets,
// layers and switched-off colliders.
#include "platform/physics/BoxCollider2D.h"

#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"

namespace {

using platform::BoxCollider2D;
using platform::GameObject;
using platform::Scene;
using platform::Vec2;
using platform::Vec3;
using platform::Physics2D::OverlapPointAll;

class BoxCollider2DTest : public testsupport::CleanEngine {};

TEST_F(BoxCollider2DTest, TurnedScaledOffsetBoxContainsExactlyItsArea) {
    GameObject* parent = Scene::CreateGameObject("Board");
    parent->GetTransform().SetLocalScale({2.0f, 2.0f, 1.0f});
    GameObject* o = Scene::CreateGameObject("Button", parent);
    o->GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    o->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    // Local box 2 x 0.5 centred at (0.5, 0): after the turn it stands upright, after the
    // parent's scale it covers x 1.5..2.5 and y -1..3 in the world.
    auto* c = o->AddComponent<BoxCollider2D>(Vec2{2.0f, 0.5f}, Vec2{0.5f, 0.0f});
    struct Case {
        Vec3 point;
        bool inside;
    };
    const Case cases[] = {
        {{2.0f, 1.0f}, true},  {{2.0f, 2.9f}, true},  {{2.0f, -0.9f}, true},  {{1.6f, 0.0f}, true},
        {{2.4f, 0.0f}, true},  {{2.0f, 3.1f}, false}, {{2.0f, -1.1f}, false}, {{1.4f, 1.0f}, false},
        {{2.6f, 1.0f}, false}, {{0.0f, 0.0f}, false}, {{3.0f, 1.0f}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.point.x << ", " << k.point.y << ")");
        EXPECT_EQ(c->Contains(k.point), k.inside);
        EXPECT_EQ(OverlapPointAll(k.point).size(), k.inside ? 1u : 0u);
    }
}

TEST_F(BoxCollider2DTest, CastSeesOnlyItsLayerAndLiveColliders) {
    auto make = [](const char* name, const char* layer) {
        GameObject* o = Scene::CreateGameObject(name);
        o->SetLayer(layer);
        return o->AddComponent<BoxCollider2D>();
    };
    BoxCollider2D* first = make("First", "Dice");
    BoxCollider2D* ui = make("Ui", "UI");
    BoxCollider2D* off = make("Off", "Dice");
    BoxCollider2D* hidden = make("Hidden", "Dice");
    BoxCollider2D* last = make("Last", "Dice");
    off->SetEnabled(false);
    hidden->GetGameObject().SetActive(false);

    EXPECT_EQ(OverlapPointAll({0.1f, 0.1f}, "Dice"), (std::vector<BoxCollider2D*>{first, last}));
    EXPECT_EQ(OverlapPointAll({0.1f, 0.1f}, "UI"), std::vector<BoxCollider2D*>{ui});
    EXPECT_TRUE(OverlapPointAll({0.1f, 0.1f}).empty());
}

TEST_F(BoxCollider2DTest, CollapsedObjectCatchesNoTouch) {
    // A button that pops in from zero scale sits at the centre of the screen; until it has a
    // size it must not swallow touches meant for everything else.
    GameObject* o = Scene::CreateGameObject("Popping Button");
    o->GetTransform().SetLocalScale({0.0f, 0.0f, 1.0f});
    auto* c = o->AddComponent<BoxCollider2D>(Vec2{3.0f, 1.0f});
    for (const Vec3 p : {Vec3{0.0f, 0.0f}, Vec3{5.0f, -4.0f}, Vec3{-1.0f, 0.2f}}) {
        EXPECT_FALSE(c->Contains(p));
    }
    EXPECT_TRUE(OverlapPointAll({5.0f, -4.0f}).empty());

    o->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(c->Contains({1.0f, 0.2f}));
    EXPECT_FALSE(c->Contains({5.0f, -4.0f}));
}

TEST_F(BoxCollider2DTest, DestroyedColliderLeavesTheCast) {
    GameObject* o = Scene::CreateGameObject("Die");
    o->AddComponent<BoxCollider2D>();
    Scene::Destroy(o);
    Scene::EndOfFrame();
    EXPECT_TRUE(OverlapPointAll({0.0f, 0.0f}).empty());
}

}  // namespace
