// The game scene's backdrop, board pieces, demon and particles. Sizes follow the artboards (100
// SVG units to the world unit); orders on "Board" stack, back to front: the head with its face,
// the spaces and their markers, the feet, the frame, then the hands gripping it.
#include "scenes/GameTemplates.h"

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/Background.h"
#include "presentation/BoardCorner.h"
#include "presentation/BoardEdge.h"
#include "presentation/BoardSpace.h"
#include "presentation/DemonFeet.h"
#include "presentation/DemonHand.h"
#include "presentation/DemonHead.h"
#include "presentation/DemonMouth.h"
#include "presentation/DemonPupil.h"
#include "presentation/DiceShard.h"
#include "presentation/DiceShardPooler.h"
#include "presentation/Dust.h"
#include "presentation/DustPooler.h"

using platform::GameObject;
using platform::Scene;
using platform::SpriteDef;
using platform::SpriteRenderer;
using platform::Vec3;

namespace {

// Sorting orders on "Board".
constexpr int HEAD_ORDER = -30;  // behind the spaces: its jaw reaches down behind the board
constexpr int FACE_ORDER = -29;  // mouth and eyes
constexpr int PUPIL_ORDER = -28;
constexpr int SPACE_ORDER = 0;
constexpr int BLOCKED_ORDER = 1;
constexpr int FEET_ORDER = 5;  // the legs disappear behind the bottom edge
constexpr int FRAME_ORDER = 10;
constexpr int HAND_SHADOW_ORDER = 20;
constexpr int HAND_ORDER = 21;

// Sorting orders on "Particles": shards fly in front of the dust they burst with.
constexpr int DUST_ORDER = 0;
constexpr int SHARD_ORDER = 1;

// On the head's 7 x 5.2 artboard, centred: the eye sockets and the mouth above the frame, whose
// top lies 0.1 below the head's centre once the board rests.
constexpr Vec3 LEFT_EYE{-1.0f, 1.35f, 0.0f};
constexpr Vec3 RIGHT_EYE{1.0f, 1.35f, 0.0f};
constexpr Vec3 MOUTH{0.0f, 0.55f, 0.0f};

// Idle particles the pools start with: the shards and dust of a cleared line of four dice, so
// the first clear of a game allocates nothing.
constexpr int PREWARMED_SHARDS = 4 * 36;
constexpr int PREWARMED_DUST = 4 * 40;

GameObject* BoardSprite(const char* name, const char* sprite, int order, GameObject* parent) {
    GameObject* o = Scene::CreateGameObject(name, parent);
    o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = sprite, .layer = "Board", .order = order});
    return o;
}

GameObject* Eye(const char* name, Vec3 at, GameObject* head) {
    GameObject* eye = BoardSprite(name, "demon_eye", FACE_ORDER, head);
    eye->GetTransform().SetLocalPosition(at);
    BoardSprite("Pupil", "demon_pupil", PUPIL_ORDER, eye);
    eye->AddComponent<DemonPupil>();
    return eye;
}

}  // namespace

namespace Templates {

GameObject* BoardSpace(GameObject* parent) {
    GameObject* space = BoardSprite("BoardSpace", "board_space", SPACE_ORDER, parent);
    // Larger than the space, so its light shows round the held die above it.
    BoardSprite("Glow", "board_glow", BLOCKED_ORDER, space)
        ->GetTransform()
        .SetLocalScale({1.25f, 1.25f, 1.0f});
    BoardSprite("Blocked", "board_blocked", BLOCKED_ORDER, space);
    space->AddComponent<::BoardSpace>();
    return space;
}

GameObject* BoardEdge(GameObject* parent) {
    GameObject* edge = BoardSprite("BoardEdge", "board_edge", FRAME_ORDER, parent);
    edge->AddComponent<::BoardEdge>();
    return edge;
}

GameObject* BoardCorner(GameObject* parent) {
    GameObject* corner = BoardSprite("BoardCorner", "board_corner", FRAME_ORDER, parent);
    corner->AddComponent<::BoardCorner>();
    return corner;
}

GameObject* DemonHead(GameObject* parent) {
    GameObject* head = BoardSprite("DemonHead", "demon_head", HEAD_ORDER, parent);
    head->AddComponent<::DemonHead>();
    GameObject* mouth = BoardSprite("Mouth", "demon_mouth", FACE_ORDER, head);
    mouth->GetTransform().SetLocalPosition(MOUTH);
    mouth->AddComponent<DemonMouth>();
    Eye("LeftEye", LEFT_EYE, head);
    Eye("RightEye", RIGHT_EYE, head);
    return head;
}

GameObject* DemonFeet(GameObject* parent) {
    GameObject* feet = BoardSprite("DemonFeet", "demon_feet", FEET_ORDER, parent);
    feet->AddComponent<::DemonFeet>();
    return feet;
}

GameObject* DemonHand(GameObject* parent) {
    // The shadow is symmetric, so only the child needs mirroring for the hand that grips the
    // other way.
    GameObject* hand = BoardSprite("DemonHand", "demon_hand_shadow", HAND_SHADOW_ORDER, parent);
    BoardSprite("Hand", "demon_hand", HAND_ORDER, hand);
    hand->AddComponent<::DemonHand>();
    return hand;
}

GameObject* GameBackground(GameObject* parent) {
    GameObject* background = Scene::CreateGameObject("GameBackground", parent);
    background->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "game_background", .layer = "Background"});
    background->AddComponent<Background>()->ZoomScale = 1.15f;
    return background;
}

GameObject* DiceShard(GameObject* parent) {
    GameObject* shard = Scene::CreateGameObject("DiceShard", parent);
    shard->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "shard", .layer = "Particles", .order = SHARD_ORDER});
    shard->AddComponent<::DiceShard>();
    return shard;
}

GameObject* Dust(GameObject* parent) {
    GameObject* dust = Scene::CreateGameObject("Dust", parent);
    dust->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "dust", .layer = "Particles", .order = DUST_ORDER});
    dust->AddComponent<::Dust>();
    return dust;
}

GameObject* DiceShardPooler(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DiceShardPooler", parent);
    auto* pool = o->AddComponent<::DiceShardPooler>();
    pool->ShardPrefab = DiceShard;
    pool->Shards.reserve(PREWARMED_SHARDS);
    for (int i = 0; i < PREWARMED_SHARDS; ++i) {
        GameObject* shard = DiceShard(nullptr);
        shard->SetActive(false);
        pool->Shards.push_back(shard->GetComponent<::DiceShard>());
    }
    return o;
}

GameObject* DustPooler(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DustPooler", parent);
    auto* pool = o->AddComponent<::DustPooler>();
    pool->DustPrefab = Dust;
    pool->Particles.reserve(PREWARMED_DUST);
    for (int i = 0; i < PREWARMED_DUST; ++i) {
        GameObject* dust = Dust(nullptr);
        dust->SetActive(false);
        pool->Particles.push_back(dust->GetComponent<::Dust>());
    }
    return o;
}

}  // namespace Templates
