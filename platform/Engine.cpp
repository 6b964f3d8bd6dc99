// The frame loop body and the per-scene layout of the screen.
#include "platform/Engine.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/storage/SaveWriter.h"

namespace platform {

Engine::Engine(const EngineConfig& config) : _config(config) {
    Render::SetDevice(config.render);
    Audio::SetBackend(config.audio);
    SceneManager::SetOnLoaded([this](int scene) {
        // A scene change is a moment the player expects everything so far to be kept; the
        // writer is ready before the scene's first change.
        SaveWriter::Flush();
        SaveWriter::Start();
        LayOut(scene);
    });
    SceneManager::SetOnStarted([](GameObject& object) { RenderSystem::Prepare(object); });
}

Engine::~Engine() {
    MainThread::Clear();
    Scene::Clear();
    // Quitting (the window closed, the script ended) lands every queued write.
    SaveWriter::Flush();
    Audio::Reset();
    Audio::SetBackend(nullptr);
    Render::SetDevice(nullptr);
    SceneManager::SetOnLoaded(nullptr);
    SceneManager::SetOnStarted(nullptr);
}

void Engine::LayOut(int scene) {
    // Each scene is laid out once for the screen it has when it loads, as on a phone; a later
    // resize letterboxes the picture until the next load.
    int w = _config.width, h = _config.height;
    if (_config.render != nullptr) {
        w = _config.render->OutputWidth();
        h = _config.render->OutputHeight();
        _config.render->StartScene(scene, w, h);
    }
    Screen::Configure(w, h, _config.safeTop, _config.safeBottom);
    RenderSystem::NameAheadNextFrame();
}

void Engine::Start(int firstScene) {
    SceneManager::LoadSceneNow(firstScene);
}

void Engine::Frame(float seconds) {
    Time::BeginFrame(seconds);
    MainThread::RunDue();
    Scene::UpdateAll();
    Audio::Advance(Time::DeltaTime());
    RenderSystem::BuildFrame(_frame);
    if (_config.presentEveryFrame && _config.render != nullptr) {
        _config.render->Submit(_frame);
    }
    Scene::EndOfFrame();
}

bool Engine::Screenshot(const std::string& path, std::string& error) {
    if (_config.render == nullptr) {
        error = "cannot write screenshot " + path + ": nothing draws in this run";
        return false;
    }
    return _config.render->SaveScreenshot(_frame, path, error);
}

bool Engine::Screenshot(const std::string& path) {
    std::string error;
    if (!Screenshot(path, error)) {
        Log::Line(error);
        return false;
    }
    return true;
}

}  // namespace platform
