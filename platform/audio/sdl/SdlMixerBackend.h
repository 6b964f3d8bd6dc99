// Sound through SDL_mixer: one-shots on free channels (overlapping freely), pitch by resampling
// the decoded clip, and looping tracks on reserved channels so two can cross-fade.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace platform {

class SdlMixerBackend final : public AudioBackend {
public:
    // Null (with `error` set) when there is no sound device; the game then runs silent.
    static std::unique_ptr<SdlMixerBackend> Open(const std::string& audioFolder,
                                                 std::string& error);
    ~SdlMixerBackend() override;

    void PlayOnce(const std::string& clip, float volume, float pitch) override;
    int StartLoop(const std::string& clip, float volume) override;
    void SetLoopVolume(int voice, float volume) override;
    void StopLoop(int voice) override;

private:
    struct Impl;
    explicit SdlMixerBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform
