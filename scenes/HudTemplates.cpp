// Sizes, sprites, fonts and layers of the HUD, the score panel, the popup and the menus' texts.
#include "scenes/HudTemplates.h"

#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ColorUtil.h"
#include "scenes/UiTemplates.h"
#include "ui/BonusPopup.h"
#include "ui/Flourish.h"
#include "ui/ScoreHolder.h"
#include "ui/UI.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"

using namespace platform;

namespace {

// Off-white for titles, so they read as part of the bone-and-ember palette rather than as
// plain white system text.
constexpr const char* BONE = "#F1EEE5";
constexpr Vec2 PANEL_SIZE{3.6f, 0.8f};
constexpr Vec2 PANEL_SHADOW_SIZE{3.6f, 1.0f};
// The panel's left edge stays a quarter unit inside the narrowest screen (6.5 units wide).
constexpr float PANEL_X = -1.2f;
// The ornament is drawn smaller in the panel than on the game-over screen, to fit between the
// two lines.
constexpr float PANEL_FLOURISH_SCALE = 0.6f;

GameObject* TextLabel(GameObject* parent, const TextDef& def) {
    GameObject* label = Scene::CreateGameObject("Label", parent);
    label->AddComponent<TextRenderer>(def);
    label->AddComponent<UILabel>();
    return label;
}

GameObject* HudLabel(GameObject* parent) {
    // Small enough that the game-over line about Ozrith fits the narrowest screen with a margin.
    return TextLabel(parent, TextDef{.text = "", .font = FONT_BODY, .size = 0.36f});
}

GameObject* HudMediumLabel(GameObject* parent) {
    return TextLabel(parent, TextDef{.text = "", .font = FONT_BODY, .size = 0.6f});
}

GameObject* HudBigLabel(GameObject* parent) {
    return TextLabel(
        parent,
        TextDef{.text = "", .font = FONT_TITLE, .size = 0.9f, .color = Util::HexToColor(BONE)});
}

GameObject* ScoreLabel(GameObject* parent) {
    return TextLabel(
        parent, TextDef{.text = "", .font = FONT_BODY, .size = 0.3f, .layer = "UI", .order = 3});
}

GameObject* PopupTitle(GameObject* parent) {
    GameObject* label = TextLabel(
        parent,
        TextDef{.text = "", .font = FONT_TITLE, .size = 0.9f, .color = Util::HexToColor(BONE)});
    label->GetTransform().SetLocalPosition({0.0f, 0.25f, 0.0f});
    return label;
}

GameObject* PopupMessage(GameObject* parent) {
    // Hangs down from its place, so the two-line reward grows away from the title.
    return TextLabel(
        parent, TextDef{.text = "", .font = FONT_BODY, .size = 0.5f, .anchor = TextAnchor::TOP});
}

GameObject* PauseOptionsMenu(GameObject* parent) {
    GameObject* menu = Templates::OptionsMenu(parent);
    // The rows' labels start 2.5 left of the menu and the switches end 1.4 right of it; shifted
    // so the rows sit centred on the screen.
    menu->GetTransform().SetLocalPosition({0.55f, 0.0f, 0.0f});
    return menu;
}

}  // namespace

namespace Templates {

GameObject* Hud(GameObject* parent) {
    GameObject* hud = Scene::CreateGameObject("UI", parent);
    hud->SetTag("GlobalTouch");
    auto* ui = hud->AddComponent<::UI>();
    ui->OverlayPrefab = Templates::Overlay;
    ui->ButtonPrefab = Templates::Button;
    ui->PauseButtonPrefab = Templates::IconButton;
    ui->LabelPrefab = HudLabel;
    ui->BigLabelPrefab = HudBigLabel;
    ui->MediumLabelPrefab = HudMediumLabel;
    ui->OptionsMenuPrefab = PauseOptionsMenu;
    ui->FlourishPrefab = Templates::Flourish;
    ui->ScoreHolderPrefab = Templates::ScoreHolder;
    ui->BonusPopupPrefab = Templates::BonusPopup;
    ui->PanelPrefab = Templates::Panel;
    ui->RulePrefab = [](GameObject* p) { return Templates::PanelRule(p, 4.6f); };
    return hud;
}

GameObject* ScoreHolder(GameObject* parent) {
    GameObject* panel = Scene::CreateGameObject("ScoreHolder", parent);
    panel->GetTransform().SetLocalPosition({PANEL_X, 0.0f, 0.0f});
    GameObject* shadow = Scene::CreateGameObject("Shadow", panel);
    // A little lower than the plaque, so the shadow shows mostly beneath it.
    shadow->GetTransform().SetLocalPosition({0.0f, -0.08f, 0.0f});
    shadow->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "score_panel_shadow",
                                                   .layer = "UI",
                                                   .order = 0,
                                                   .drawMode = DrawMode::SLICED,
                                                   .size = PANEL_SHADOW_SIZE});
    Scene::CreateGameObject("Body", panel)
        ->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "score_panel_body",
                                                 .layer = "UI",
                                                 .order = 1,
                                                 .drawMode = DrawMode::SLICED,
                                                 .size = PANEL_SIZE});
    GameObject* flourish = Scene::CreateGameObject("Flourish", panel);
    flourish->GetTransform().SetLocalScale({PANEL_FLOURISH_SCALE, PANEL_FLOURISH_SCALE, 1.0f});
    flourish->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "score_panel_flourish", .layer = "UI", .order = 2});
    panel->AddComponent<::ScoreHolder>()->UILabelPrefab = ScoreLabel;
    return panel;
}

GameObject* BonusPopup(GameObject* parent) {
    GameObject* popup = Scene::CreateGameObject("BonusPopup", parent);
    // Its plate lets touches through: a tap anywhere waves the popup away.
    Templates::Panel(popup)->GetComponent<UIPanel>()->Modal = false;
    auto* component = popup->AddComponent<::BonusPopup>();
    component->TitleLabelPrefab = PopupTitle;
    component->MessageLabelPrefab = PopupMessage;
    return popup;
}

GameObject* Flourish(GameObject* parent) {
    GameObject* flourish = Scene::CreateGameObject("Flourish", parent);
    flourish->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "score_panel_flourish", .layer = "Overlay UI", .order = 1});
    flourish->AddComponent<::Flourish>();
    return flourish;
}

}  // namespace Templates
