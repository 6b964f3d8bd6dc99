// World transforms through the parent chain: composition, setting a world position under a
// turned and scaled parent, and the squash that stands in for turns about x and y.
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"

namespace {

using platform::Affine2D;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;
using testsupport::ExpectNear;

// In degrees. It is used only for the turn; the positions go through ExpectNear with its own
// tolerance.
constexpr float EPS = 1e-4f;

class TransformTest : public testsupport::CleanEngine {};

TEST_F(TransformTest, ChildPositionFollowsParentTurnScaleAndOffset) {
    GameObject* parent = Scene::CreateGameObject("Parent");
    parent->GetTransform().SetLocalPosition({10.0f, 5.0f, 1.0f});
    parent->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    parent->GetTransform().SetLocalScale({2.0f, 3.0f, 1.0f});
    GameObject* child = Scene::CreateGameObject("Child", parent);
    // Depth simply adds up, 1 + 0.5 = 1.5, because the parent turns only about z and its z scale
    // is 1.
    child->GetTransform().SetLocalPosition({1.0f, 1.0f, 0.5f});
    child->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 15.0f});

    // Scale first (2, 3), then a quarter turn counter-clockwise (-3, 2), then the offset.
    ExpectNear(child->GetTransform().Position(), {7.0f, 7.0f, 1.5f});
    // The turn is the sum of the z angles, 90 + 15. It is not read off the combined map: there the
    // parent's uneven scale would tilt the child's x axis to about 111.9 degrees.
    EXPECT_NEAR(child->GetTransform().Rotation(), 105.0f, EPS);
}

// SetPosition has to undo the whole chain, outermost first. For the target (0, 0, 0): taking off
// the grandparent's offset gives (2, -3), turning back by 30 degrees gives about (3.23, -1.60),
// taking off the parent's offset gives (2.23, -2.10), and dividing by its scale gives the local
// (4.46, -1.40).
TEST_F(TransformTest, SetPositionUnderAParentLandsExactlyThere) {
    GameObject* grand = Scene::CreateGameObject("Grand");
    grand->GetTransform().SetLocalPosition({-2.0f, 3.0f, 0.0f});
    grand->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, -30.0f});
    GameObject* parent = Scene::CreateGameObject("Parent", grand);
    parent->GetTransform().SetLocalPosition({1.0f, 0.5f, 2.0f});
    parent->GetTransform().SetLocalScale({0.5f, 1.5f, 1.0f});
    GameObject* child = Scene::CreateGameObject("Child", parent);

    // The same child moves from target to target, so a result that leaned on its previous position
    // would show up here.
    for (const Vec3 target :
         {Vec3{0.0f, 0.0f, 0.0f}, Vec3{3.25f, -1.5f, 4.0f}, Vec3{-7.0f, 9.0f, -1.0f}}) {
        child->GetTransform().SetPosition(target);
        ExpectNear(child->GetTransform().Position(), target);
    }
}

TEST_F(TransformTest, ReparentingKeepsTheLocalTransform) {
    GameObject* parent = Scene::CreateGameObject("Parent");
    parent->GetTransform().SetLocalPosition({4.0f, 0.0f, 0.0f});
    GameObject* child = Scene::CreateGameObject("Child");
    child->GetTransform().SetLocalPosition({1.0f, 2.0f, 0.0f});
    // SetParent leaves the local values alone, so the child jumps in the world from (1, 2) to (5,
    // 2). Keeping the world position would instead have turned the local one into (-3, 2).
    child->SetParent(parent);
    ExpectNear(child->GetTransform().LocalPosition(), {1.0f, 2.0f, 0.0f});
    ExpectNear(child->GetTransform().Position(), {5.0f, 2.0f, 0.0f});
}

TEST_F(TransformTest, TurnsAboutXAndYSquashThePicture) {
    GameObject* o = Scene::CreateGameObject("Flip");
    o->GetTransform().SetLocalEulerAngles({60.0f, 0.0f, 0.0f});
    ExpectNear(o->GetTransform().TransformPoint({1.0f, 1.0f}), {1.0f, 0.5f, 0.0f});
    // This replaces all three angles. If the 60 degrees about x stayed, y would still come out as
    // 0.5.
    o->GetTransform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    ExpectNear(o->GetTransform().TransformPoint({1.0f, 1.0f}), {-1.0f, 1.0f, 0.0f});
}

TEST_F(TransformTest, InverseUndoesTheMap) {
    const Affine2D m = Affine2D::Trs(3.0f, -2.0f, 37.0f, 1.5f, -0.75f);
    for (const Vec3 p : {Vec3{0.0f, 0.0f}, Vec3{1.0f, 2.0f}, Vec3{-40.0f, 13.5f}}) {
        ExpectNear(m.Inverse().Apply(m.Apply(p)), p);
        ExpectNear(m.Apply(m.Inverse().Apply(p)), p);
    }
    // In a product the right-hand map is applied first and m second. The uneven scale in m makes
    // swapping the two give a different point.
    const Affine2D composed = m * Affine2D::Trs(-1.0f, 0.25f, -80.0f, 2.0f, 2.0f);
    ExpectNear(composed.Apply({1.0f, 1.0f}),
               m.Apply(Affine2D::Trs(-1.0f, 0.25f, -80.0f, 2.0f, 2.0f).Apply({1.0f, 1.0f})));
}

}  // namespace
