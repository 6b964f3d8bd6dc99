// A headless view for presentation tests: the game's own sprites, a 1080 x 2340 screen and a
// camera at the origin showing 14 units of height, driven one engine frame at a time so that
// pictures leaving the view are noticed as in the game.
#pragma once

#include <string>

#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"

namespace testsupport {

class PresentationView : public CleanEngine {
protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    void SetUp() override {
        CleanEngine::SetUp();
        _assetRoot = platform::Assets::Root();
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
        Configure(1080, 2340);
    }
    void TearDown() override {
        CleanEngine::TearDown();
        platform::Assets::SetRoot(_assetRoot);
    }

    // A new screen shape under a fresh camera that shows 14 units of height.
    void Configure(int width, int height) {
        platform::Screen::Configure(width, height, 0, 0);
        platform::GameObject* camera = platform::Scene::CreateGameObject("Main Camera");
        camera->GetTransform().SetLocalPosition({0.0f, 0.0f, -10.0f});
        camera->AddComponent<platform::Camera>()->SetOrthographicSize(7.0f);
    }

    void Frames(int count, float seconds = FRAME) {
        for (int i = 0; i < count; ++i) {
            engine.Frame(seconds);
        }
    }

    platform::Engine engine{platform::EngineConfig{}};

private:
    std::string _assetRoot;
};

}  // namespace testsupport
