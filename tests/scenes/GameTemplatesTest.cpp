// The game scene's decoration and particle templates: every picture they name exists, the board
// pieces stack as the art needs, the head carries its face, and the pools start ready.
#include "scenes/GameTemplates.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render/SpriteRenderer.h"
#include "presentation/DemonMouth.h"
#include "presentation/DemonPupil.h"
#include "presentation/DiceShardPooler.h"
#include "presentation/DustPooler.h"
#include "support/PresentationView.h"

namespace {

using platform::GameObject;
using platform::Scene;
using platform::SpriteRenderer;

// Builds the game templates in a scene and inspects the objects that result, without running any
// frames. The checks walk each object's renderers and children for picture names, sorting layers
// and orders, then look at the layout of the face and at the two pools. The pools are reached
// through their static Instance, which is set once their templates are instantiated. Children are
// found by name, so renaming "Pupil", "Blocked" or "Hand" in a template breaks these tests.
class GameTemplatesTest : public testsupport::PresentationView {
protected:
    // Dereferences without a check, so the object passed must carry a SpriteRenderer itself; one
    // on a child is not found.
    static const SpriteRenderer& SpriteOf(const GameObject* o) {
        return *o->GetComponent<SpriteRenderer>();
    }
};

TEST_F(GameTemplatesTest, EveryPictureTheyNameIsInTheAssets) {
    const platform::Template templates[] = {
        Templates::BoardSpace, Templates::BoardEdge, Templates::BoardCorner,
        Templates::DemonHead,  Templates::DemonFeet, Templates::DemonHand,
        Templates::DiceShard,  Templates::Dust,      Templates::GameBackground,
    };
    for (const auto& build : templates) {
        GameObject* root = Scene::Instantiate(build);
        // Children are included, so a missing picture on a nested part is caught too, and the
        // trace names the object that holds it.
        for (const SpriteRenderer* sprite : root->GetComponentsInChildren<SpriteRenderer>()) {
            SCOPED_TRACE(sprite->GetGameObject().Name());
            const auto& info =
                platform::Assets::Sprite(platform::Assets::SpriteId(sprite->Sprite()));
            EXPECT_TRUE(info.loaded) << sprite->Sprite();
        }
    }
    // The tongue's picture is named in a field of the mouth, not read from a renderer here, so a
    // plain DemonMouth is made just to read its default.
    DemonMouth mouth;
    EXPECT_TRUE(platform::Assets::Sprite(platform::Assets::SpriteId(mouth.TongueSprite)).loaded);
}

// Two separate chains are checked: head, pupil, space, Blocked, and feet, edge with corner, hand,
// Hand. Nothing here ties an order in one chain to an order in the other.
TEST_F(GameTemplatesTest, BoardPiecesStackHeadSpacesFeetFrameHands) {
    GameObject* head = Scene::Instantiate(Templates::DemonHead);
    GameObject* space = Scene::Instantiate(Templates::BoardSpace);
    GameObject* feet = Scene::Instantiate(Templates::DemonFeet);
    GameObject* edge = Scene::Instantiate(Templates::BoardEdge);
    GameObject* corner = Scene::Instantiate(Templates::BoardCorner);
    GameObject* hand = Scene::Instantiate(Templates::DemonHand);
    for (const GameObject* o : {head, space, feet, edge, corner, hand}) {
        for (const SpriteRenderer* s : o->GetComponentsInChildren<SpriteRenderer>()) {
            // The order comparisons below mean something only between sprites of one layer, so the
            // shared layer is checked first.
            EXPECT_EQ(s->SortingLayer(), "Board") << s->GetGameObject().Name();
        }
    }
    // The pupil stands for the front of the face: it must lie above the head and still below the
    // board spaces.
    const int headFront = head->GetComponentInChildren<DemonPupil>()
                              ->GetGameObject()
                              .FindChild("Pupil")
                              ->GetComponent<SpriteRenderer>()
                              ->SortingOrder();
    EXPECT_LT(SpriteOf(head).SortingOrder(), headFront) << "the face is on the head";
    EXPECT_LT(headFront, SpriteOf(space).SortingOrder()) << "the jaw hides behind the board";
    EXPECT_LT(SpriteOf(space).SortingOrder(), SpriteOf(space->FindChild("Blocked")).SortingOrder());
    EXPECT_LT(SpriteOf(feet).SortingOrder(), SpriteOf(edge).SortingOrder());
    EXPECT_EQ(SpriteOf(edge).SortingOrder(), SpriteOf(corner).SortingOrder());
    EXPECT_LT(SpriteOf(edge).SortingOrder(), SpriteOf(hand).SortingOrder()) << "hands grip it";
    EXPECT_LT(SpriteOf(hand).SortingOrder(), SpriteOf(hand->FindChild("Hand")).SortingOrder());
}

TEST_F(GameTemplatesTest, TheHeadCarriesAMouthAndTwoWatchingEyes) {
    GameObject* head = Scene::Instantiate(Templates::DemonHead);
    EXPECT_EQ(head->GetComponentsInChildren<DemonMouth>().size(), 1u);
    const auto eyes = head->GetComponentsInChildren<DemonPupil>();
    ASSERT_EQ(eyes.size(), 2u);
    for (const DemonPupil* eye : eyes) {
        // The eyes must be direct children of the head, because the local positions compared below
        // are then measured from the same origin.
        EXPECT_EQ(eye->GetGameObject().Parent(), head);
        ASSERT_NE(eye->GetGameObject().FindChild("Pupil"), nullptr);
    }
    const platform::Vec3 left = eyes[0]->GetTransform().LocalPosition();
    const platform::Vec3 right = eyes[1]->GetTransform().LocalPosition();
    // Mirroring is tested without assuming which eye comes first: swapping the two leaves both
    // equalities as they are.
    EXPECT_EQ(left.x, -right.x);
    EXPECT_EQ(left.y, right.y);
    EXPECT_GT(left.y, 0.0f) << "above the frame, which crosses the head below its centre";
}

TEST_F(GameTemplatesTest, PoolsStartWithIdleParticlesReadyToHandOut) {
    Scene::Instantiate(Templates::DiceShardPooler);
    Scene::Instantiate(Templates::DustPooler);
    ASSERT_NE(DiceShardPooler::Instance, nullptr);
    ASSERT_NE(DustPooler::Instance, nullptr);
    // These are references to the pools' own lists, so the sizes read at the end would show any
    // growth.
    auto& shards = DiceShardPooler::Instance->Shards;
    auto& dust = DustPooler::Instance->Particles;
    // An empty list would let the loops below pass without checking anything, and front() needs at
    // least one element.
    ASSERT_FALSE(shards.empty());
    ASSERT_FALSE(dust.empty());
    for (const DiceShard* s : shards) {
        EXPECT_FALSE(s->GetGameObject().ActiveSelf());
    }
    for (const Dust* d : dust) {
        EXPECT_FALSE(d->GetGameObject().ActiveSelf());
    }
    const size_t shardCount = shards.size(), dustCount = dust.size();
    // With every particle idle the first in the list must be handed out, and the unchanged sizes
    // show that none was made for it.
    EXPECT_EQ(DiceShardPooler::Instance->GetDiceShard(), shards.front());
    EXPECT_EQ(DustPooler::Instance->GetDustParticle(), dust.front());
    EXPECT_EQ(shards.size(), shardCount);
    EXPECT_EQ(dust.size(), dustCount);
}

}  // namespace
