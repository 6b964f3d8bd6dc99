// Haptic presets, each checked against the player's setting at the moment it is asked for.
#include "services/HapticsManager.h"

#include "persistence/SaveManager.h"
#include "platform/scene/Singleton.h"

void HapticsManager::Awake() {
    if (platform::ClaimInstance(Instance, this)) {
        platform::Services::HapticsInitialise();
    }
}

void HapticsManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void HapticsManager::Selection() {
    PlayPreset(platform::HapticPreset::SELECTION);
}

void HapticsManager::Success() {
    PlayPreset(platform::HapticPreset::SUCCESS);
}

void HapticsManager::Failure() {
    PlayPreset(platform::HapticPreset::FAILURE);
}

void HapticsManager::HeavyImpact() {
    PlayPreset(platform::HapticPreset::HEAVY_IMPACT);
}

void HapticsManager::SoftImpact() {
    PlayPreset(platform::HapticPreset::SOFT_IMPACT);
}

void HapticsManager::PlayPreset(platform::HapticPreset preset) {
    // Without a settings store (a bare test scene) nothing forbids haptics.
    if (SaveManager::Instance != nullptr && SaveManager::Instance->Data.DisableHaptics) {
        return;
    }
    platform::Services::PlayHaptic(preset);
}
