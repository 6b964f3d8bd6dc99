// Publisher events and SDK start-up.
#include "services/KestraneManager.h"

#include <cstdio>
#include <cstdlib>

#include "BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Singleton.h"

using platform::Params;

namespace {
// The shortest text that reads back as the same float ("12.5", "0.1").
std::string ShortestFloat(float value) {
    // Ample room: the longest results, such as "-1.17549435e-38", take 15 characters and the
    // terminator.
    char buf[32];
    // Nine significant digits are enough to restore any finite float, so the loop ends with an
    // exact text at the latest there. For 12.5, one digit gives "1e+01" and two give "12", both
    // rejected; three give "12.5". A NaN equals nothing, so it runs through all nine and keeps the
    // last text.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) {
            break;
        }
    }
    return buf;
}
}  // namespace

void KestraneManager::Awake() {
    // A copy that loses the claim leaves with _enabled still false, so it starts no SDK and
    // SendLevelEvent sends nothing for it.
    if (!platform::ClaimInstance(Instance, this, true)) {
        return;
    }
    _enabled = true;
    platform::Services::PublisherInitialize();
    if (!_adMediationInitialized) {
        // Registered ahead of AdMediationInitialize so that the answer finds it in place. It
        // captures nothing and writes only a static, so it stays valid after this manager is
        // destroyed.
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
    // The static SDK flags are left as they are, so a manager woken later in the same run does not
    // start attribution again.
    platform::ReleaseInstance(Instance, this);
}

std::string KestraneManager::StringifyParams(const Params& parameters) {
    std::string out;
    // Keys and strings are written unescaped, so they must not contain '=' or ';'. The last pair
    // ends in ';' as well, and an empty list gives an empty string.
    for (const auto& [key, value] : parameters) {
        out += key;
        out += '=';
        if (const int* i = std::get_if<int>(&value)) {
            out += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            out += ShortestFloat(*f);
        } else {
            // Whatever is neither int nor float must be a string; std::get throws for any other
            // type, so a new kind of parameter needs its own branch above.
            out += std::get<std::string>(value);
        }
        out += ';';
    }
    return out;
}

// The score is a pointer so that "no score" differs from a score of 0, which is still sent. A
// second start 12.5 seconds in sends "levelNum=1;TimeInApp=12.5;attemptNum=2;".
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
    // The address of a parameter is enough, because the value is copied into the list before
    // SendLevelEvent returns.
    SendLevelEvent("LevelComplete", attempts, &score);
}

void KestraneManager::RecordRestart(int attempts, int score) {
    SendLevelEvent("LevelRestart", attempts, &score);
}

void KestraneManager::RecordGameExit(int attempts, int score) {
    SendLevelEvent("LevelAbandoned", attempts, &score);
}
