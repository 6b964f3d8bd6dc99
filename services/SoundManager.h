// Every sound of the game: two looping music tracks and seven short cues, some with a random
// pitch and volume so repeated actions do not sound mechanical. Kept across scene loads.
#pragma once

#include <map>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/scene/Component.h"

class SoundManager final : public platform::Component {
public:
    static inline SoundManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void PlayTitleMusic();
    void PlayGameMusic();
    void PlayRoll();
    void PlayPickup();
    void PlayPlace();
    void PlayShatter();
    void PlayPopup();
    void PlayGameOver();
    void PlayTick();

private:
    platform::AudioSource* GetSource(const std::string& key) const;
    void CollectSources();
    void PlayMusic(const std::string& key, float volumeScale);
    void PlayOneShot(const std::string& key);
    void PlayVaried(const std::string& key);

    std::map<std::string, platform::AudioSource*> _sources;
    bool _active = false;
};
