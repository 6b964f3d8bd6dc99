// Sizes, sprites, fonts and layers of the shared controls.
#include "scenes/UiTemplates.h"

#include "interaction/InputManager.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ColorUtil.h"
#include "ui/OptionsMenu.h"
#include "ui/Overlay.h"
#include "ui/Transition.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIToggle.h"

using namespace platform;

namespace {

// The face stands 0.125 above the side (the button's rest lift), so the touch area covers both.
constexpr float FACE_LIFT = 0.125f;
constexpr const char* BUTTON_BLUE = "#1D9ACA";
// The night purple behind the whole game, so the curtain reads as the backdrop itself.
// Bone white, as the knob and the dice specials.
constexpr Color TOGGLE_RIM{0.914f, 0.878f, 0.812f, 1.0f};

GameObject* ButtonWithSize(GameObject* parent, const char* name, Vec2 size) {
    GameObject* button = Scene::CreateGameObject(name, parent);
    button->AddComponent<BoxCollider2D>(Vec2{size.x, size.y + FACE_LIFT},
                                        Vec2{0.0f, FACE_LIFT * 0.5f});
    Scene::CreateGameObject("Bottom", button)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "button_bottom",
                                                 .layer = "UI",
                                                 .order = 0,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = size});
    Scene::CreateGameObject("Top", button)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "button_top",
                                                 .layer = "UI",
                                                 .order = 1,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = size});
    Scene::CreateGameObject("Icon", button)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "", .layer = "UI", .order = 2});
    auto* component = button->AddComponent<UIButton>();
    component->UILabel = Templates::ButtonLabel;
    component->Color = Util::HexToColor(BUTTON_BLUE);
    return button;
}

}  // namespace

namespace Templates {

GameObject* Button(GameObject* parent) {
    GameObject* button = ButtonWithSize(parent, "Button", {3.2f, 0.9f});
    button->FindChild("Icon")->SetActive(false);
    return button;
}

GameObject* IconButton(GameObject* parent) {
    GameObject* button = ButtonWithSize(parent, "IconButton", {1.1f, 1.0f});
    button->FindChild("Icon")->GetComponent<SpriteRenderer>()->SetSprite("icon_pause");
    return button;
}

GameObject* ButtonLabel(GameObject* parent) {
    GameObject* label = Scene::CreateGameObject("Label", parent);
    label->AddComponent<TextRenderer>(
        TextDef{.text = "", .font = FONT_TITLE, .size = 0.45f, .layer = "UI", .order = 3});
    label->AddComponent<UILabel>();
    return label;
}

GameObject* Label(GameObject* parent) {
    GameObject* label = Scene::CreateGameObject("Label", parent);
    label->AddComponent<TextRenderer>(TextDef{.text = "",
                                              .font = FONT_BODY,
                                              .size = 0.4f,
                                              .alignment = TextAlignment::LEFT,
                                              .layer = "UI"});
    label->AddComponent<UILabel>();
    return label;
}

GameObject* Toggle(GameObject* parent) {
    constexpr Vec2 TRACK{0.8f, 0.45f};
    constexpr Vec2 KNOB{0.36f, 0.36f};
    GameObject* toggle = Scene::CreateGameObject("Toggle", parent);
    toggle->AddComponent<BoxCollider2D>(TRACK);
    Scene::CreateGameObject("Body", toggle)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "toggle_track",
                                                 .layer = "Overlay UI",
                                                 .order = 0,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = TRACK});
    // A bone-white rim that no state tints: the off state's half-transparent black would
    // otherwise leave the track as dark as the sheet behind it.
    Scene::CreateGameObject("Rim", toggle)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "toggle_rim",
                                                 .color = TOGGLE_RIM,
                                                 .layer = "Overlay UI",
                                                 .order = 1,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = TRACK});
    Scene::CreateGameObject("Inner", toggle)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "toggle_knob",
                                                 .layer = "Overlay UI",
                                                 .order = 2,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = KNOB});
    toggle->AddComponent<UIToggle>();
    return toggle;
}

GameObject* OptionsMenu(GameObject* parent) {
    GameObject* menu = Scene::CreateGameObject("OptionsMenu", parent);
    auto* options = menu->AddComponent<::OptionsMenu>();
    options->LabelTemplate = Label;
    options->ToggleTemplate = Toggle;
    return menu;
}

GameObject* Overlay(GameObject* parent) {
    constexpr Color DIM{0.035f, 0.016f, 0.05f, 0.0f};
    GameObject* overlay = Scene::CreateGameObject("Overlay", parent);
    // Sliced to one unit whatever the picture's own size, so the set-up's scale is the size.
    overlay->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "overlay",
                                                    .color = DIM,
                                                    .layer = "Overlay UI",
                                                    .order = -100,
                                                    .drawMode = DrawMode::SLICED,
                                                    .size = {1.0f, 1.0f}});
    overlay->AddComponent<::Overlay>()->color = DIM;
    return overlay;
}

GameObject* Curtain(GameObject* parent) {
    GameObject* curtain = Scene::CreateGameObject("Transition", parent);
    // Drawn in its own colours: any tint darker than white multiplies its cloth to black.
    curtain->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "curtain",
                                                    .color = Color::White(),
                                                    .layer = "Transition",
                                                    .drawMode = DrawMode::SLICED,
                                                    .size = {1.0f, 1.0f}});
    curtain->AddComponent<Transition>()->IsShown = false;
    return curtain;
}

GameObject* InputManager(GameObject* parent) {
    GameObject* input = Scene::CreateGameObject("InputManager", parent);
    input->AddComponent<::InputManager>();
    return input;
}

}  // namespace Templates
