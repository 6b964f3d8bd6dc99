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
#include "ui/UILeaderboard.h"
#include "ui/UIPanel.h"
#include "ui/UIToggle.h"

using namespace platform;

namespace {

// The face stands 0.125 above the side (the button's rest lift), so the touch area covers both.
constexpr float FACE_LIFT = 0.125f;
// Kept as hex text; ButtonWithSize converts it for each button it builds.
constexpr const char* BUTTON_BLUE = "#1D9ACA";
// The night purple behind the whole game, so the curtain reads as the backdrop itself.
// Bone white, as the knob and the dice specials.
constexpr Color TOGGLE_RIM{0.914f, 0.878f, 0.812f, 1.0f};

// The common body of the three button templates; only the name, the size and the use of the icon
// differ. The collider is taller than the picture by the lift and moved up by half of it: for a
// height of 0.9 it is 1.025 high around y = 0.0625, so it runs from -0.45, the side's lower edge,
// to 0.575, the top of the raised face.
GameObject* ButtonWithSize(GameObject* parent, const char* name, Vec2 size) {
    GameObject* button = Scene::CreateGameObject(name, parent);
    button->AddComponent<BoxCollider2D>(Vec2{size.x, size.y + FACE_LIFT},
                                        Vec2{0.0f, FACE_LIFT * 0.5f});
    // Side and face get the same size and are both created at the button's origin; the lift is not
    // applied here. Slicing keeps their corners in shape at any size. The draw orders run side 0,
    // face 1, icon 2, and ButtonLabel adds the text at 3.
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
    // Starts without a picture: the text buttons switch this child off and IconButton gives it a
    // sprite. Both find it by its name.
    Scene::CreateGameObject("Icon", button)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "", .layer = "UI", .order = 2});
    auto* component = button->AddComponent<UIButton>();
    // This is the template function, not a label: the button gets the means to make one, and no
    // label object exists yet when this function returns.
    component->UILabel = Templates::ButtonLabel;
    component->Color = Util::HexToColor(BUTTON_BLUE);
    return button;
}

}  // namespace

namespace Templates {

GameObject* Button(GameObject* parent) {
    GameObject* button = ButtonWithSize(parent, "Button", {3.2f, 0.9f});
    // The icon is switched off, not left out, so text and icon buttons keep the same children.
    button->FindChild("Icon")->SetActive(false);
    return button;
}

// Uses the same body as the text buttons but leaves the icon on. The pause picture is only a
// default, which the tutorial's back button replaces after calling this.
GameObject* IconButton(GameObject* parent) {
    GameObject* button = ButtonWithSize(parent, "IconButton", {1.1f, 1.0f});
    button->FindChild("Icon")->GetComponent<SpriteRenderer>()->SetSprite("icon_pause");
    return button;
}

// Order 3 puts the text above the icon at order 2, the highest that ButtonWithSize uses. The text
// starts empty, for the label's owner to fill in.
GameObject* ButtonLabel(GameObject* parent) {
    GameObject* label = Scene::CreateGameObject("Label", parent);
    label->AddComponent<TextRenderer>(
        TextDef{.text = "", .font = FONT_TITLE, .size = 0.45f, .layer = "UI", .order = 3});
    // White on the game's blue, red and green reads at about 3:1; a dark outline lifts every
    // label well past 4.5:1 without changing the buttons' colours.
    auto* component = label->AddComponent<UILabel>();
    component->OutlineWidth = 0.018f;
    component->OutlineColor = {0.09f, 0.05f, 0.11f, 0.85f};
    return label;
}

// With left alignment the object's x is where the text begins, not its middle, which matters when
// rows are to line up.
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

// Three layers share one centre: the track at order 0, the rim at 1 and the knob at 2. The track's
// size is also the touch area, so a touch counts over the whole switch and not just the knob. The
// knob is 0.36 high in a track of 0.45, which leaves (0.45 - 0.36) / 2 = 0.045 above and below it.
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
    // No position is set, so the knob is created in the middle of the track; setting it to one
    // side is left to UIToggle.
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
    // The leading :: is needed: inside this namespace the plain name means the template function,
    // not the component class. Overlay and InputManager below do the same.
    auto* options = menu->AddComponent<::OptionsMenu>();
    // Both are passed as functions, so the menu can make as many rows as it needs from them.
    options->LabelTemplate = Label;
    options->ToggleTemplate = Toggle;
    return menu;
}

// Shadow and plate take negative orders, -20 and -10, so content added on the same layer from
// order 0 up is drawn over them without further care. The 4 x 4 size is only a start, the same for
// both pictures; UIPanel::Frame gives the sheet its real one.
GameObject* Panel(GameObject* parent) {
    GameObject* panel = Scene::CreateGameObject("Panel", parent);
    Scene::CreateGameObject("Shadow", panel)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "score_panel_shadow",
                                                 .layer = "Overlay UI",
                                                 .order = -20,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = {4.0f, 4.0f}});
    Scene::CreateGameObject("Plate", panel)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "panel_sheet",
                                                 .layer = "Overlay UI",
                                                 .order = -10,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = {4.0f, 4.0f}});
    panel->AddComponent<UIPanel>();
    return panel;
}

// Order -5 lies between the plate at -10 and content from 0 up, so the rule shows on the sheet but
// never covers a control placed there. The extra width parameter means it cannot be used directly
// where a template taking only a parent is wanted.
GameObject* PanelRule(GameObject* parent, float width) {
    GameObject* rule = Scene::CreateGameObject("Rule", parent);
    rule->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "panel_rule",
                                                 .layer = "Overlay UI",
                                                 .order = -5,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = {width, 0.12f}});
    return rule;
}

// The object is named "Button", as the large one is, so a search by name does not tell the two
// apart.
GameObject* SmallButton(GameObject* parent) {
    GameObject* button = ButtonWithSize(parent, "Button", {2.4f, 0.75f});
    button->FindChild("Icon")->SetActive(false);
    return button;
}

// Starts from an ordinary Panel, so the screen already has its shadow, plate and UIPanel before
// the dimming sheet and the leaderboard are added. At order -100 the dimming lies below the shadow
// at -20, and as a child of the screen it comes and goes with it.
GameObject* LeaderboardScreen(GameObject* parent) {
    GameObject* screen = Panel(parent);
    screen->SetName("Leaderboard Screen");
    // Sized, not scaled: a picture is rasterized for its scale.
    Scene::CreateGameObject("Dim", screen)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "overlay",
                                                 .color = {0.035f, 0.016f, 0.05f, 0.85f},
                                                 .layer = "Overlay UI",
                                                 .order = -100,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = {60.0f, 60.0f}});
    auto* board = screen->AddComponent<UILeaderboard>();
    // The board gets template functions for whatever it builds later. A further Panel made from
    // this one has no dimming sheet of its own, because that is added only above.
    board->PanelTemplate = Panel;
    board->ButtonTemplate = Button;
    board->SmallButtonTemplate = SmallButton;
    // Fixes the width at 5.2, which turns PanelRule into a template that takes just a parent.
    board->RuleTemplate = [](GameObject* p) { return PanelRule(p, 5.2f); };
    return screen;
}

// The colour has its dark tint from the start and only its alpha is 0, so raising the alpha alone
// brings up the right shade. It is the same tint as the leaderboard's dimming.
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
    // The component gets the same colour as the renderer, so the two agree before the first fade.
    overlay->AddComponent<::Overlay>()->color = DIM;
    return overlay;
}

// The object is named "Transition", not after this function; a search by name has to use that.
GameObject* Curtain(GameObject* parent) {
    GameObject* curtain = Scene::CreateGameObject("Transition", parent);
    // Drawn in its own colours: any tint darker than white multiplies its cloth to black.
    curtain->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "curtain",
                                                    .color = Color::White(),
                                                    .layer = "Transition",
                                                    .drawMode = DrawMode::SLICED,
                                                    .size = {1.0f, 1.0f}});
    // The ember hems along the top and the bottom edge stay crisp however little of the cloth's
    // soft height its texture keeps: a picture of their own, the cloth's width by 1.1 % of its
    // height, stretched with it.
    constexpr float HEM_MIDDLE = 0.5f - 0.0055f;
    // The cloth is one unit high, from -0.5 to 0.5, and a hem is 0.011 of that. Its middle
    // therefore lies 0.0055 inside the edge, at 0.4945 or -0.4945, and its outer side is flush
    // with the cloth. One picture serves both edges, flipped for the bottom one. As children the
    // hems follow the curtain's scale, so these numbers hold at any size.
    for (const bool top : {true, false}) {
        GameObject* hem = Scene::CreateGameObject(top ? "TopHem" : "BottomHem", curtain);
        hem->AddComponent<SpriteRenderer>(
            SpriteDef{.sprite = "curtain_hem", .layer = "Transition", .order = 1, .flipY = !top});
        hem->GetTransform().SetLocalPosition({0.0f, top ? HEM_MIDDLE : -HEM_MIDDLE, 0.0f});
    }
    // No size or draw mode is given, unlike the cloth's, so the face is not sliced to the one-unit
    // square.
    Scene::CreateGameObject("Face", curtain)
        ->AddComponent<SpriteRenderer>(
            SpriteDef{.sprite = "curtain_face", .layer = "Transition", .order = 1});
    // Set before the object is handed back, so the transition wakes knowing that the curtain is
    // hidden.
    curtain->AddComponent<Transition>()->IsShown = false;
    return curtain;
}

GameObject* InputManager(GameObject* parent) {
    GameObject* input = Scene::CreateGameObject("InputManager", parent);
    input->AddComponent<::InputManager>();
    return input;
}

}  // namespace Templates
