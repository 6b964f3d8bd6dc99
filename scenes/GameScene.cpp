// The game scene: camera, palette, haptics, input, background, the pools, the board with its
// decoration, the deck, the game manager and the HUD.
#include "scenes/GameScene.h"

#include "game/Board.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/DiceStand.h"
#include "game/GameManager.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Assets.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/DeckLedge.h"
#include "presentation/DiceLift.h"
#include "presentation/PaletteManager.h"
#include "scenes/DiceTemplates.h"
#include "scenes/GameTemplates.h"
#include "scenes/HudTemplates.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "services/HapticsManager.h"
#include "ui/UILabel.h"

using namespace platform;

namespace Templates {

GameObject* CountdownLabel(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("Countdown Label", parent);
    o->GetTransform().SetLocalPosition({0.0f, -0.02f, 0.0f});
    o->AddComponent<TextRenderer>(TextDef{.text = "",
                                          .font = FONT_BODY,
                                          .size = 0.34f,
                                          .color = {0.298f, 0.337f, 0.4f, 1.0f},
                                          .layer = "Dice",
                                          .order = 2});
    o->AddComponent<UILabel>();
    return o;
}

GameObject* Dice(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("Dice", parent);
    o->AddComponent<BoxCollider2D>(Vec2{0.9f, 0.9f});
    auto* dice = o->AddComponent<::Dice>();
    dice->UILabelPrefab = CountdownLabel;
    o->AddComponent<DiceLift>();
    // The held die's shadow: over the board and the dice lying on it, under the held die.
    GameObject* shadow = Scene::CreateGameObject("Shadow", o);
    shadow->GetTransform().SetLocalScale({0.9f, 0.9f, 1.0f});
    shadow->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "dice_shadow", .layer = "Dice", .order = 5});
    for (const char* part : {"Body", "Rim", "Pattern", "Dots"}) {
        const std::string name(part);
        GameObject* child = Scene::CreateGameObject(part, o);
        child->GetTransform().SetLocalScale({0.9f, 0.9f, 1.0f});
        child->AddComponent<SpriteRenderer>(SpriteDef{.sprite = name == "Body"  ? "dice_body"
                                                                : name == "Rim" ? "dice_rim"
                                                                                : "",
                                                      .layer = "Dice"});
    }
    return o;
}

GameObject* DiceStand(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DiceStand", parent);
    // Sliced below its plate, so the column stretches to the screen's bottom edge.
    Scene::CreateGameObject("Body", o)->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "dice_stand",
                  .layer = "Default",
                  .drawMode = DrawMode::SLICED,
                  .size = {1.2f, 1.5f}});
    o->AddComponent<::DiceStand>();
    return o;
}

// The reroll button stands on the step in front of the stands: a soft shadow behind it falls on
// the step and the stands' feet.
// Narrower than the menus' buttons, so more of the stands shows on either side of it.
GameObject* RerollButton(GameObject* parent) {
    constexpr Vec2 FACE{2.8f, 0.9f};
    GameObject* o = Button(parent);
    for (const char* part : {"Top", "Bottom"}) {
        o->FindChild(part)->GetComponent<SpriteRenderer>()->SetSize(FACE);
    }
    auto* touch = o->GetComponent<BoxCollider2D>();
    touch->SetSize({FACE.x, touch->Size().y});
    GameObject* shadow = Scene::CreateGameObject("Shadow", o);
    shadow->GetTransform().SetLocalPosition({0.05f, -0.1f, 0.0f});
    shadow->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "button_shadow",
                                                   .layer = "UI",
                                                   .order = -1,
                                                   .drawMode = DrawMode::SLICED,
                                                   .size = {FACE.x + 0.4f, 1.2f}});
    return o;
}

GameObject* DeckLedge(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DeckLedge", parent);
    // In front of the stands (order 0 on "Default"), behind the dice and the board.
    o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "deck_ledge",
                                              .layer = "Default",
                                              .order = 1,
                                              .drawMode = DrawMode::SLICED,
                                              .size = {7.0f, 0.6f}});
    o->AddComponent<::DeckLedge>();
    return o;
}

}  // namespace Templates

std::vector<std::function<void()>> GameScene::Steps() {
    return {
        [] { Templates::LongLivedServices(); },
        [] {
            Scene::Instantiate(Templates::MainCamera);
            Scene::CreateGameObject("PaletteManager")->AddComponent<PaletteManager>();
            Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
            Scene::Instantiate(Templates::InputManager);
        },
        [] { Scene::Instantiate(Templates::GameBackground); },
        [] {
            Scene::Instantiate([](GameObject*) {
                GameObject* o = Scene::CreateGameObject("DicePooler");
                o->AddComponent<DicePooler>()->DicePrefab = Templates::Dice;
                return o;
            });
            // A die's pictures are read with the scene: the first roll makes the dice and their
            // stands, and a face shows its dots the first time it lands, each on a frame of play.
            for (const char* name : {"dice_stand", "dice_shadow", "dice_body", "dice_rim"}) {
                Assets::SpriteId(name);
            }
            const ::Dice faces;
            for (const std::string* name : faces.FaceSprites()) {
                Assets::SpriteId(*name);
            }
        },
        [] { Scene::Instantiate(Templates::DiceShardPooler); },
        [] { Scene::Instantiate(Templates::DustPooler); },
        [] {
            Scene::Instantiate([](GameObject*) {
                GameObject* o = Scene::CreateGameObject("Board");
                auto* board = o->AddComponent<Board>();
                board->BoardSpacePrefab = Templates::BoardSpace;
                board->BoardEdge = Templates::BoardEdge;
                board->BoardCorner = Templates::BoardCorner;
                board->DemonHead = Templates::DemonHead;
                board->DemonFeet = Templates::DemonFeet;
                board->DemonHand = Templates::DemonHand;
                return o;
            });
        },
        [] {
            Scene::Instantiate([](GameObject*) {
                GameObject* o = Scene::CreateGameObject("Deck");
                auto* deck = o->AddComponent<Deck>();
                deck->DiceStandPrefab = Templates::DiceStand;
                deck->UIButtonPrefab = Templates::RerollButton;
                return o;
            });
            Scene::Instantiate(Templates::DeckLedge);
            Scene::CreateGameObject("GameManager")->AddComponent<GameManager>();
        },
        [] { Scene::Instantiate(Templates::Hud); },
    };
}
