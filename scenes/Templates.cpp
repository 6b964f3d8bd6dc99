// Shared templates.
#include "scenes/Templates.h"

#include <algorithm>

#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/GameCamera.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/SoundTemplates.h"
#include "scenes/UiTemplates.h"
#include "services/AnalyticsManager.h"
#include "services/KestraneManager.h"
#include "services/LeaderboardManager.h"

using namespace platform;

namespace {

// Scales its sprite to cover the screen whatever its shape; it reads the camera when it wakes,
// after the camera has been fitted.
class CoverScreen final : public Component {
public:
    // Needs a SpriteRenderer already on the same object, since the pointer is used without a
    // check.
    void Awake() override {
        const auto* sprite = GetGameObject().GetComponent<SpriteRenderer>();
        const Vec2 natural = sprite->NaturalSize();
        // The larger ratio covers both axes without distorting the picture: a 10 x 10 sprite on a
        // 6 x 12 screen has ratios 0.6 and 1.2, and 1.2 makes it 12 x 12, overflowing the width.
        const float scale = std::max(Util::GetScreenWidthInUnits() / natural.x,
                                     Util::GetScreenHeightInUnits() / natural.y);
        GetTransform().SetLocalScale({scale, scale, 1.0f});
    }
};

}  // namespace

namespace Templates {

GameObject* MainCamera(GameObject* parent) {
    GameObject* camera = Scene::CreateGameObject("Main Camera", parent);
    camera->SetTag("MainCamera");
    camera->GetTransform().SetLocalPosition(GameCamera::REST_POSITION);
    camera->AddComponent<Camera>()->SetBackgroundColor({0.09f, 0.043f, 0.11f, 1.0f});
    camera->AddComponent<GameCamera>();
    return camera;
}

// None of these gets a parent, because only root objects are kept across scene loads.
void LongLivedServices() {
    Scene::CreateGameObject("SaveManager")->AddComponent<SaveManager>();
    Scene::CreateGameObject("SessionManager")->AddComponent<SessionManager>();
    Scene::Instantiate(Templates::Curtain);
    Scene::Instantiate(Templates::SoundManagerObject);
    Scene::CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
    Scene::CreateGameObject("KestraneManager")->AddComponent<KestraneManager>();
    // Stores the template function without calling it. The assignment follows AddComponent, so the
    // manager's waking code must not count on it.
    Scene::CreateGameObject("LeaderboardManager")
        ->AddComponent<LeaderboardManager>()
        ->ScreenTemplate = LeaderboardScreen;
}

GameObject* Background(GameObject* parent) {
    GameObject* background = Scene::CreateGameObject("Background", parent);
    background->AddComponent<SpriteRenderer>(
        SpriteDef{.sprite = "background", .layer = "Background"});
    // Added after the renderer, which its Awake looks up. The camera must exist by then too, so
    // the title scene creates it in an earlier step than this backdrop.
    background->AddComponent<CoverScreen>();
    return background;
}

}  // namespace Templates
