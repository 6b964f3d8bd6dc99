// The phone's haptic presets, skipped while the player has switched haptics off.
#pragma once

#include "platform/scene/Component.h"
#include "platform/services/Services.h"

class HapticsManager final : public platform::Component {
public:
    static inline HapticsManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void Selection();
    void Success();
    void Failure();
    void HeavyImpact();
    void SoftImpact();

private:
    static void PlayPreset(platform::HapticPreset preset);
};
