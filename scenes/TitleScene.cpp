// The title scene: services, camera, haptics, input, the drifting dice over the night backdrop,
// the demon, the logo and the title manager with its templates.
#include "scenes/TitleScene.h"

#include <functional>
#include <vector>

#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "services/HapticsManager.h"
#include "ui/DemonSilhouette.h"
#include "ui/DiceBackground.h"
#include "ui/Logo.h"
#include "ui/TitleManager.h"
#include "ui/UILabel.h"

using namespace platform;

namespace {

// A pale lilac at low opacity: the dice read as texture, never as pieces to play with.
constexpr Color BACKDROP_TINT{0.78f, 0.62f, 0.86f, 0.12f};

GameObject* DiceBackdrop(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DiceBackground", parent);
    o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "dice_backdrop",
                                              .color = BACKDROP_TINT,
                                              .layer = "Background",
                                              .order = 1,
                                              .drawMode = DrawMode::TILED,
                                              .size = {1.0f, 1.0f}});
    o->AddComponent<DiceBackground>();
    return o;
}

GameObject* Silhouette(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("DemonSilhouette", parent);
    o->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "demon_silhouette", .layer = "Default", .order = 0});
    o->AddComponent<DemonSilhouette>();
    return o;
}

GameObject* LogoObject(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("Logo", parent);
    o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "logo", .layer = "Default", .order = 1});
    o->AddComponent<Logo>();
    return o;
}

// Centred text of the options overlay; the manager moves it to the overlay layer.
GameObject* OptionsLabel(GameObject* parent) {
    GameObject* label = Scene::CreateGameObject("Label", parent);
    label->AddComponent<TextRenderer>(TextDef{.text = "", .font = FONT_BODY, .size = 0.36f});
    label->AddComponent<UILabel>();
    return label;
}

GameObject* IconButtonShowing(GameObject* parent, const char* icon) {
    GameObject* button = Templates::IconButton(parent);
    // Set on the picture itself: the button has not woken yet inside its template.
    button->FindChild("Icon")->GetComponent<SpriteRenderer>()->SetSprite(icon);
    return button;
}

GameObject* OptionsList(GameObject* parent) {
    GameObject* menu = Templates::OptionsMenu(parent);
    // The rows' labels start 2.5 left of the menu and the switches end 1.4 right of it; shifted
    // so the rows sit centred on the screen.
    menu->GetTransform().SetLocalPosition({0.55f, 0.0f, 0.0f});
    return menu;
}

GameObject* Title(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("TitleManager", parent);
    auto* title = o->AddComponent<TitleManager>();
    title->OverlayTemplate = Templates::Overlay;
    title->LabelTemplate = OptionsLabel;
    title->ButtonTemplate = Templates::Button;
    title->LeaderboardButtonTemplate = [](GameObject* p) {
        return IconButtonShowing(p, "icon_leaderboard");
    };
    title->OptionsButtonTemplate = [](GameObject* p) {
        return IconButtonShowing(p, "icon_options");
    };
    title->OptionsMenuTemplate = OptionsList;
    title->PanelTemplate = Templates::Panel;
    title->RuleTemplate = [](GameObject* p) { return Templates::PanelRule(p, 4.6f); };
    return o;
}

}  // namespace

std::vector<std::function<void()>> TitleScene::Steps() {
    return {
        [] {
            Templates::LongLivedServices();
            Scene::Instantiate(Templates::MainCamera);
            Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
            Scene::Instantiate(Templates::InputManager);
        },
        [] { Scene::Instantiate(Templates::Background); },
        [] { Scene::Instantiate(DiceBackdrop); },
        [] {
            Scene::Instantiate(Silhouette);
            Scene::Instantiate(LogoObject);
        },
        [] { Scene::Instantiate(Title); },
    };
}
