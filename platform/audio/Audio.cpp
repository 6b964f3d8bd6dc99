// Music tracks and their fades; one-shots go straight to the backend.
#include "platform/audio/Audio.h"

#include <algorithm>

namespace platform {
namespace {

// Keeps a list of looping music tracks, at most one per source, and moves their volumes along
// linear fades; one-shots leave no state behind. PlayMusic and StopAll begin fades, and Advance
// turns elapsed time into backend volumes and drops tracks that have faded out. Everything shares
// the single State returned by S(), without locking, so calls belong on one thread. A track's
// voice is 0 while it holds no backend loop. Tracks keep raw source pointers, which stay valid
// because a source's destructor removes its track.
struct Track {
    const AudioSource* source = nullptr;
    std::string clip;
    float scale = 1.0f;
    float volume = 0.0f;
    float start = 0.0f;
    float target = 0.0f;
    float fadeTime = 1.0f;
    float elapsed = 0.0f;
    bool stopping = false;
    int voice = 0;
};

struct State {
    AudioBackend* backend = nullptr;
    float soundVolume = Audio::INITIAL_SOUND_VOLUME;
    float musicVolume = Audio::INITIAL_MUSIC_VOLUME;
    bool soundMuted = false;
    bool musicMuted = false;
    std::vector<Track> tracks;
};

State& S() {
    static State state;
    return state;
}

float Aim(const Track& t) {
    return S().musicMuted ? 0.0f : t.scale * S().musicVolume;
}

void FadeTo(Track& t, float target) {
    t.start = t.volume;
    t.target = target;
    t.elapsed = 0.0f;
}

void ReaimPlaying() {
    for (Track& t : S().tracks) {
        // Start and elapsed stay as they are, so a running fade bends towards the new goal instead
        // of starting over. A stopping track must keep its goal of 0, or it might never sink to
        // STOP_VOLUME and end.
        if (!t.stopping) {
            t.target = Aim(t);  // a finished fade jumps there at the next advance
        }
    }
}

Track* Find(const AudioSource* source) {
    for (Track& t : S().tracks) {
        if (t.source == source) {
            return &t;
        }
    }
    return nullptr;
}

void StopTrack(Track& t) {
    // Voice 0 means there is no loop to stop, so a repeated call never reaches the backend.
    if (S().backend != nullptr && t.voice != 0) {
        S().backend->StopLoop(t.voice);
    }
    t.voice = 0;
}

}  // namespace

AudioSource::AudioSource(std::string clip, float volume, float pitch)
    : _clip(std::move(clip)), _pitch(pitch) {
    SetVolume(volume);
}

AudioSource::~AudioSource() {
    // A destroyed source takes its track with it, so no track points at freed memory.
    auto& tracks = S().tracks;
    for (Track& t : tracks) {
        if (t.source == this) {
            StopTrack(t);
        }
    }
    std::erase_if(tracks, [this](const Track& t) { return t.source == this; });
}

void AudioSource::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
}

void Audio::SetBackend(AudioBackend* backend) {
    S().backend = backend;
}
AudioBackend* Audio::Backend() {
    return S().backend;
}
float Audio::SoundVolume() {
    return S().soundVolume;
}
float Audio::MusicVolume() {
    return S().musicVolume;
}
bool Audio::SoundMuted() {
    return S().soundMuted;
}
bool Audio::MusicMuted() {
    return S().musicMuted;
}

void Audio::SetMusicVolume(float volume) {
    if (volume == S().musicVolume) {
        return;
    }
    S().musicVolume = volume;
    ReaimPlaying();
}

void Audio::SetSoundMuted(bool muted) {
    // Read only when a one-shot begins, so muting does not cut those already sounding.
    S().soundMuted = muted;
}

void Audio::SetMusicMuted(bool muted) {
    if (muted == S().musicMuted) {
        return;
    }
    S().musicMuted = muted;
    ReaimPlaying();
}

void Audio::PlayOneShot(const AudioSource& source, float volumeScale) {
    if (S().soundMuted || S().backend == nullptr) {
        return;
    }
    S().backend->PlayOnce(source.Clip(), source.Volume() * volumeScale * S().soundVolume,
                          source.Pitch());
}

void Audio::PlayMusic(const AudioSource& source, float volumeScale, float fadeSeconds, bool) {
    // Tracks always outlive scene loads here; the source's own lifetime bounds them.
    for (Track& t : S().tracks) {
        // Tracks already stopping are passed over, since another FadeTo would restart their fade
        // and keep them audible longer.
        if (t.source != &source && !t.stopping) {
            t.stopping = true;
            FadeTo(t, 0.0f);
        }
    }
    Track* track = Find(&source);
    if (track == nullptr) {
        S().tracks.push_back(Track{});
        // Fetched after the push, which can move every track in the vector.
        track = &S().tracks.back();
        track->source = &source;
    }
    track->clip = source.Clip();
    track->scale = volumeScale;
    track->fadeTime = fadeSeconds;
    track->stopping = false;
    // A voice still held is reused at its current volume, so going back to a track that is fading
    // out neither restarts nor silences it. A new voice starts at 0 and rises from there.
    if (track->voice == 0 && S().backend != nullptr) {
        track->volume = 0.0f;
        track->voice = S().backend->StartLoop(source.Clip(), 0.0f);
    }
    FadeTo(*track, Aim(*track));
}

void Audio::StopAll() {
    for (Track& t : S().tracks) {
        t.stopping = true;
        FadeTo(t, 0.0f);
    }
}

void Audio::Advance(float seconds) {
    for (Track& t : S().tracks) {
        t.elapsed += seconds;
        // A 2 s fade from 0 to 0.36 has k = 0.25 after 0.5 s, hence volume 0.09. A fade time of 0
        // or less gives k = 1, so the goal is reached at the first advance.
        const float k = t.fadeTime > 0.0f ? std::clamp(t.elapsed / t.fadeTime, 0.0f, 1.0f) : 1.0f;
        const float volume = t.start + (t.target - t.start) * k;
        // Once a fade has settled the volume no longer changes, and the backend gets no more calls
        // for it.
        if (volume != t.volume && S().backend != nullptr && t.voice != 0) {
            S().backend->SetLoopVolume(t.voice, volume);
        }
        t.volume = volume;
        // Stopping from 0.36 over 2 s passes 0.05 after about 1.72 s, so the loop ends a little
        // before the fade does.
        if (t.stopping && t.volume <= STOP_VOLUME) {
            StopTrack(t);
        }
    }
    // Erased after the loop, as removing tracks inside it would invalidate the iteration. A
    // stopping track without a voice goes here at once, however long its fade.
    std::erase_if(S().tracks, [](const Track& t) { return t.stopping && t.voice == 0; });
}

bool Audio::IsPlaying(const AudioSource& source) {
    const Track* t = Find(&source);
    return t != nullptr && !t->stopping;
}

float Audio::TrackVolume(const AudioSource& source) {
    const Track* t = Find(&source);
    return t == nullptr ? 0.0f : t->volume;
}

void Audio::Reset() {
    // The loops are stopped while their voice ids are still known; the new State forgets them but
    // keeps the backend.
    for (Track& t : S().tracks) {
        StopTrack(t);
    }
    AudioBackend* backend = S().backend;
    S() = State{};
    S().backend = backend;
}

void RecordingAudioBackend::PlayOnce(const std::string& clip, float volume, float pitch) {
    _calls.push_back({"once", clip, volume, pitch, 0});
}

int RecordingAudioBackend::StartLoop(const std::string& clip, float volume) {
    const int voice = _nextVoice++;
    _loops.emplace_back(voice, volume);
    _calls.push_back({"loop", clip, volume, 1.0f, voice});
    return voice;
}

void RecordingAudioBackend::SetLoopVolume(int voice, float volume) {
    for (auto& [v, vol] : _loops) {
        if (v == voice) {
            vol = volume;
        }
    }
    _calls.push_back({"volume", "", volume, 1.0f, voice});
}

void RecordingAudioBackend::StopLoop(int voice) {
    std::erase_if(_loops, [voice](const auto& l) { return l.first == voice; });
    _calls.push_back({"stop", "", 0.0f, 1.0f, voice});
}

float RecordingAudioBackend::LoopVolume(int voice) const {
    for (const auto& [v, vol] : _loops) {
        if (v == voice) {
            return vol;
        }
    }
    return 0.0f;
}

bool RecordingAudioBackend::LoopPlaying(int voice) const {
    return std::any_of(_loops.begin(), _loops.end(),
                       [voice](const auto& l) { return l.first == voice; });
}

}  // namespace platform
