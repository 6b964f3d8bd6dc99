// The publisher integration: the game-life events in the publisher's level vocabulary through
// its analytics SDK, and the start of its ad-mediation and attribution SDKs at launch.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/services/Services.h"

class KestraneManager final : public platform::Component {
public:
    static inline KestraneManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void RecordGameStart(int attempts);
    void RecordGameComplete(int attempts, int score);
    void RecordRestart(int attempts, int score);
    void RecordGameExit(int attempts, int score);

    // "key=value;" for each parameter in order; integers in decimal, floats in their shortest
    // round-trip form.
    static std::string StringifyParams(const platform::Params& parameters);

    static bool AdMediationInitialized() { return _adMediationInitialized; }
    static bool AttributionStarted() { return _attributionStarted; }

private:
    void SendLevelEvent(const std::string& name, int attempts, const int* score);

    bool _enabled = false;
    // Once per launch: a later copy of the manager must not start the SDKs again.
    static inline bool _adMediationInitialized = false;
    static inline bool _attributionStarted = false;
};
