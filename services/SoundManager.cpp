// The nine sound cues over the engine's audio layer, each also reported to the trace so scripted
// runs can see what the player would have heard.
#include "services/SoundManager.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"

namespace {

constexpr float TITLE_MUSIC_SCALE = 0.5f;
constexpr float GAME_MUSIC_SCALE = 0.8f;
constexpr float MUSIC_FADE_SECONDS = 1.0f;
constexpr float GAME_OVER_VOLUME = 0.5f;
constexpr float VARIATION_MIN = 0.8f;
constexpr float VARIATION_MAX = 1.2f;

// Six significant digits, so an aimed 0.8 x 0.5 reads as 0.4 rather than its float expansion.
std::string Number(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(value));
    return buf;
}

void TraceCue(const std::string& key) {
    if (platform::Trace::Enabled()) {
        platform::Trace::Emit("{\"trace\":\"sound\",\"cue\":" + platform::Trace::Quote(key) + "}");
    }
}

}  // namespace

void SoundManager::Awake() {
    _active = platform::ClaimInstance(Instance, this, true);
    if (_active) {
        CollectSources();
    }
}

void SoundManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
    _sources.clear();
}

void SoundManager::PlayTitleMusic() {
    PlayMusic("Title Music", TITLE_MUSIC_SCALE);
}

void SoundManager::PlayGameMusic() {
    PlayMusic("Game Music", GAME_MUSIC_SCALE);
}

void SoundManager::PlayRoll() {
    PlayOneShot("Roll");
}

void SoundManager::PlayPickup() {
    PlayVaried("Pickup");
}

void SoundManager::PlayPlace() {
    PlayVaried("Place");
}

void SoundManager::PlayShatter() {
    PlayVaried("Shatter");
}

void SoundManager::PlayPopup() {
    PlayOneShot("Popup");
}

void SoundManager::PlayGameOver() {
    if (platform::AudioSource* source = GetSource("GameOver")) {
        source->SetVolume(GAME_OVER_VOLUME);
    }
    PlayOneShot("GameOver");
}

void SoundManager::PlayTick() {
    PlayOneShot("Tick");
}

platform::AudioSource* SoundManager::GetSource(const std::string& key) const {
    const auto it = _sources.find(key);
    return it == _sources.end() ? nullptr : it->second;
}

void SoundManager::CollectSources() {
    // Inactive children count too: a source is scene data, not something shown.
    for (platform::AudioSource* source :
         GetGameObject().GetComponentsInChildren<platform::AudioSource>(true)) {
        if (&source->GetGameObject() != &GetGameObject()) {
            _sources[source->GetGameObject().Name()] = source;
        }
    }
}

void SoundManager::PlayMusic(const std::string& key, float volumeScale) {
    const platform::AudioSource* source = GetSource(key);
    if (source == nullptr) {
        return;
    }
    // A scene reload asks for the track that is already on; restarting it would break the loop.
    if (platform::Audio::IsPlaying(*source)) {
        return;
    }
    platform::Audio::StopAll();
    platform::Audio::PlayMusic(*source, volumeScale, MUSIC_FADE_SECONDS, true);
    if (platform::Trace::Enabled()) {
        const float aimed =
            platform::Audio::MusicMuted() ? 0.0f : volumeScale * platform::Audio::MusicVolume();
        platform::Trace::Emit("{\"trace\":\"music\",\"track\":" + platform::Trace::Quote(key) +
                              ",\"volume\":" + Number(aimed) + "}");
    }
}

void SoundManager::PlayOneShot(const std::string& key) {
    const platform::AudioSource* source = GetSource(key);
    if (source == nullptr) {
        return;
    }
    TraceCue(key);
    platform::Audio::PlayOneShot(*source, 1.0f);
}

void SoundManager::PlayVaried(const std::string& key) {
    platform::AudioSource* source = GetSource(key);
    if (source == nullptr) {
        return;
    }
    // Drawn even while sound is muted, so muting never shifts the random sequence of a game.
    source->SetPitch(platform::Random::Range(VARIATION_MIN, VARIATION_MAX));
    source->SetVolume(platform::Random::Range(VARIATION_MIN, VARIATION_MAX));
    PlayOneShot(key);
}
