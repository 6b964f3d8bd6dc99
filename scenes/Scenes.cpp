// The scene list.
#include "scenes/Scenes.h"

#include <string>

#include "game/Enums.h"
#include "platform/scene/Scene.h"
#include "scenes/GameScene.h"
#include "scenes/TitleScene.h"
#include "scenes/TutorialScenes.h"

using namespace platform;

// Fills the scene manager under the Enums::Scene values. Title and game hand over lists of steps,
// while each tutorial hands over one callback that builds its scene only when run.
void Scenes::RegisterAll() {
    using Enums::Scene;
    SceneManager::Register(static_cast<int>(Scene::TITLE), "TITLE", TitleScene::Steps());
    SceneManager::Register(static_cast<int>(Scene::GAME), "GAME", GameScene::Steps());
    for (const Scene s :
         {Scene::TUTORIAL_1, Scene::TUTORIAL_2, Scene::TUTORIAL_3, Scene::TUTORIAL_4}) {
        // Counts from one: TUTORIAL_1 gives 1 and an enumerator two above it gives 3.
        const int step = static_cast<int>(s) - static_cast<int>(Scene::TUTORIAL_1) + 1;
        SceneManager::Register(static_cast<int>(s), std::string(Enums::Name(s)),
                               [step] { TutorialScenes::Build(step); });
    }
}
