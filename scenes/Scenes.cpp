// The scene list. Scenes still to be built show a plain placeholder with their name.
#include "scenes/Scenes.h"

#include <string>

#include "game/Enums.h"
#include "persistence/SessionManager.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "scenes/GameScene.h"
#include "scenes/Templates.h"

using namespace platform;

namespace {

// Until the title screen is built, the program goes straight into a game: the stored one when
// there is one, else a new one.
class StraightToGame final : public Component {
public:
    void Start() override {
        if (SessionManager::Instance != nullptr) {
            SessionManager::Instance->Refresh();
        }
        SceneManager::LoadScene(static_cast<int>(Enums::Scene::GAME));
    }
};

void BuildPlaceholder(const std::string& title) {
    Scene::Instantiate(Templates::MainCamera);
    Scene::Instantiate(Templates::Background);
    GameObject* label = Scene::CreateGameObject("Placeholder Label");
    label->AddComponent<TextRenderer>(TextDef{.text = title, .font = FONT_TITLE, .size = 0.6f});
}

void BuildTitle() {
    Templates::LongLivedServices();
    Scene::Instantiate(Templates::MainCamera);
    Scene::Instantiate(Templates::Background);

    GameObject* die = Scene::CreateGameObject("Dice");
    die->GetTransform().SetLocalPosition({0.0f, 0.6f, 0.0f});
    die->GetTransform().SetLocalScale({2.0f, 2.0f, 1.0f});
    die->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, -8.0f});
    die->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "dice_body", .color = {0.867f, 0.278f, 0.278f, 1.0f}, .layer = "Dice"});
    GameObject* pips = Scene::CreateGameObject("Pips", die);
    pips->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "dice_pips_5", .layer = "Dice", .order = 1});

    GameObject* label = Scene::CreateGameObject("Title Label");
    label->GetTransform().SetLocalPosition({0.0f, 3.6f, 0.0f});
    label->AddComponent<TextRenderer>(TextDef{
        .text = "Ozrith", .font = FONT_TITLE, .size = 1.4f, .color = {0.96f, 0.93f, 0.86f, 1.0f}});
    GameObject* hint = Scene::CreateGameObject("Hint Label");
    hint->GetTransform().SetLocalPosition({0.0f, -2.4f, 0.0f});
    hint->AddComponent<TextRenderer>(TextDef{.text = "Dice, a board,\nand a demon watching.",
                                             .size = 0.38f,
                                             .color = {0.85f, 0.8f, 0.86f, 1.0f}});
    Scene::CreateGameObject("Launch")->AddComponent<StraightToGame>();
}

}  // namespace

void Scenes::RegisterAll() {
    using Enums::Scene;
    SceneManager::Register(static_cast<int>(Scene::TITLE), "TITLE", BuildTitle);
    SceneManager::Register(static_cast<int>(Scene::GAME), "GAME", GameScene::Build);
    for (const Scene s :
         {Scene::TUTORIAL_1, Scene::TUTORIAL_2, Scene::TUTORIAL_3, Scene::TUTORIAL_4}) {
        const std::string name(Enums::Name(s));
        SceneManager::Register(static_cast<int>(s), name, [name] { BuildPlaceholder(name); });
    }
}
