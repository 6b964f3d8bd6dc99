// Publisher events and SDK start-up.
#include "services/KestraneManager.h"

#include <charconv>

#include "BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Singleton.h"

using platform::Params;

void KestraneManager::Awake() {
    if (!platform::ClaimInstance(Instance, this, true)) {
        return;
    }
    _enabled = true;
    platform::Services::PublisherInitialize();
    if (!_adMediationInitialized) {
        platform::Services::AdMediationSetInitializedCallback([] {
            platform::Log::Line("ad mediation SDK initialised");
            _adMediationInitialized = true;
        });
        platform::Services::AdMediationSetSdkKey(OZRITH_AD_SDK_KEY);
        platform::Services::AdMediationSetUserId(platform::Services::DeviceUniqueIdentifier());
        platform::Services::AdMediationInitialize();
    }
    if (!_attributionStarted) {
        platform::AttributionConfig config;
        config.appToken = OZRITH_ATTRIBUTION_APP_TOKEN;
        config.production = true;
        config.allowSuppressLogLevel = true;
        config.logLevel = "info";
        config.sendInBackground = true;
        // The attribution SDK keeps its component on an object of its own for the whole run.
        platform::GameObject* host = platform::Scene::CreateGameObject("Attribution");
        platform::Scene::DontDestroyOnLoad(host);
        platform::Services::AttributionStart(config);
        _attributionStarted = true;
    }
}

void KestraneManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

std::string KestraneManager::StringifyParams(const Params& parameters) {
    std::string out;
    for (const auto& [key, value] : parameters) {
        out += key;
        out += '=';
        if (const int* i = std::get_if<int>(&value)) {
            out += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            char buf[32];
            const auto result = std::to_chars(buf, buf + sizeof buf, *f);
            out.append(buf, result.ptr);
        } else {
            out += std::get<std::string>(value);
        }
        out += ';';
    }
    return out;
}

void KestraneManager::SendLevelEvent(const std::string& name, int attempts, const int* score) {
    if (!_enabled) {
        return;
    }
    // The whole endless game counts as one level.
    Params params{
        {"levelNum", 1}, {"TimeInApp", platform::Time::TimeSinceStart()}, {"attemptNum", attempts}};
    if (score != nullptr) {
        params.emplace_back("score", *score);
    }
    platform::Services::PublisherEvent(name, StringifyParams(params));
}

void KestraneManager::RecordGameStart(int attempts) {
    SendLevelEvent("LevelStart", attempts, nullptr);
}

void KestraneManager::RecordGameComplete(int attempts, int score) {
    SendLevelEvent("LevelComplete", attempts, &score);
}

void KestraneManager::RecordRestart(int attempts, int score) {
    SendLevelEvent("LevelRestart", attempts, &score);
}

void KestraneManager::RecordGameExit(int attempts, int score) {
    SendLevelEvent("LevelAbandoned", attempts, &score);
}
