// The audio playback layer: named sources, overlapping one-shots, looping music with fades that
// survives scene loads, and the global volumes and mute flags.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace platform {

// A clip with its own volume and pitch, set in the scene data.
class AudioSource final : public Component {
public:
    AudioSource() = default;
    AudioSource(std::string clip, float volume, float pitch = 1.0f);
    ~AudioSource() override;

    const std::string& Clip() const { return _clip; }
    void SetClip(std::string clip) { _clip = std::move(clip); }
    // Limited to 0..1, as a source's volume is.
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    float Pitch() const { return _pitch; }
    void SetPitch(float pitch) { _pitch = pitch; }

private:
    std::string _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
};

// What a sound device must do; the silent backend records instead of playing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void PlayOnce(const std::string& clip, float volume, float pitch) = 0;
    // Starts a looping clip at a volume; returns a voice id (0 when it cannot play).
    virtual int StartLoop(const std::string& clip, float volume) = 0;
    virtual void SetLoopVolume(int voice, float volume) = 0;
    virtual void StopLoop(int voice) = 0;
};

// Records every call; used headless and by tests.
class RecordingAudioBackend final : public AudioBackend {
public:
    struct Call {
        std::string op;  // "once", "loop", "volume", "stop"
        std::string clip;
        float volume = 0.0f;
        float pitch = 1.0f;
        int voice = 0;
    };
    void PlayOnce(const std::string& clip, float volume, float pitch) override;
    int StartLoop(const std::string& clip, float volume) override;
    void SetLoopVolume(int voice, float volume) override;
    void StopLoop(int voice) override;
    const std::vector<Call>& Calls() const { return _calls; }
    void ClearCalls() { _calls.clear(); }
    // The last volume set on each voice that still plays.
    float LoopVolume(int voice) const;
    bool LoopPlaying(int voice) const;

private:
    std::vector<Call> _calls;
    std::vector<std::pair<int, float>> _loops;
    int _nextVoice = 1;
};

namespace Audio {
inline constexpr float INITIAL_SOUND_VOLUME = 0.7f;
inline constexpr float INITIAL_MUSIC_VOLUME = 0.45f;
// A stopping track is cut once its fade brings it this low.
inline constexpr float STOP_VOLUME = 0.05f;

void SetBackend(AudioBackend* backend);
AudioBackend* Backend();

float SoundVolume();
float MusicVolume();
// 1. Ignored when equal; otherwise re-aims every playing (not stopping) track.
void SetMusicVolume(float volume);
// 2. The mute flags; music muting re-aims the tracks (to 0 when muted).
void SetSoundMuted(bool muted);
void SetMusicMuted(bool muted);
bool SoundMuted();
bool MusicMuted();
// 3. Once, overlapping earlier plays, at source volume x scale x sound volume; nothing when muted.
void PlayOneShot(const AudioSource& source, float volumeScale = 1.0f);
// 4. Fades every other track out and this one in, to scale x music volume, over `fadeSeconds`.
void PlayMusic(const AudioSource& source, float volumeScale, float fadeSeconds = 1.0f,
               bool persist = true);
// 5. Every track fades to silence and stops; one-shots play on.
void StopAll();
// 6. Advances the fades by one frame.
void Advance(float seconds);

// A track of this source plays and is not fading out to stop.
bool IsPlaying(const AudioSource& source);
// The track's current volume (0 when it is not playing).
float TrackVolume(const AudioSource& source);
// Drops every track and resets volumes and flags (program start, tests).
void Reset();
}  // namespace Audio

}  // namespace platform
