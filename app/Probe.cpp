// Reading the game for the driver.
#include "app/Probe.h"

#include "persistence/SaveManager.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Storage.h"
#include "presentation/ScreenMeasures.h"

using nlohmann::json;
using namespace platform;

namespace app {

namespace {

json VisibleLabels() {
    json labels = json::array();
    for (GameObject* o : Scene::Objects()) {
        if (!o->ActiveInHierarchy() || o->IsDestroyed()) {
            continue;
        }
        for (TextRenderer* t : o->GetComponents<TextRenderer>()) {
            if (t->Enabled() && !t->Text().empty() && t->GetColor().a > 0.0f) {
                labels.push_back(t->Text());
            }
        }
    }
    return labels;
}

}  // namespace

json Probe::Dump() {
    json d;
    d["frame"] = Time::FrameCount();
    d["time"] = Time::TimeSinceStart();
    d["scene"] = SceneManager::ActiveSceneName();
    d["screen"] = {{"width", Util::GetScreenWidthInUnits()},
                   {"height", Util::GetScreenHeightInUnits()},
                   {"safeHeight", Util::GetSafeScreenHeightInUnits()},
                   {"pixels", {Screen::Width(), Screen::Height()}}};
    d["states"] = json::array();
    d["score"] = 0;
    d["multiplier"] = 0;
    d["rerolls"] = 0;
    d["palette"] = "";
    d["highScore"] = SaveManager::Instance != nullptr ? SaveManager::Instance->Data.HighScore : 0;
    d["board"] = json::array();
    d["dice"] = json::array();
    d["pendingSpecialMove"] = "";
    d["buttons"] = json::array();
    d["labels"] = VisibleLabels();
    d["files"] = json::array();
    for (const char* name : {"save.dat", "session.dat"}) {
        if (Storage::FileExists(Storage::PathInData(std::string("/") + name))) {
            d["files"].push_back(name);
        }
    }
    return d;
}

std::optional<std::string> Probe::CurrentState() {
    return std::nullopt;
}

std::optional<Vec3> Probe::ResolveTarget(const std::string& target, std::string& error) {
    error = "no such target: " + target;
    return std::nullopt;
}

}  // namespace app
