// Sound through Web Audio: the game's clips decoded by the browser, one-shots that overlap with
// pitch as playback rate, and looping tracks with their own gain so two can cross-fade.
#pragma once

#include <string>

#include "platform/audio/Audio.h"

namespace platform {

class WebAudioBackend final : public AudioBackend {
public:
    // Starts loading every clip in the asset list's audio folder. The browser lets the context
    // run only after the player's first touch; the page resumes it then.
    explicit WebAudioBackend(const std::string& audioFolderUrl);

    void PlayOnce(const std::string& clip, float volume, float pitch) override;
    int StartLoop(const std::string& clip, float volume) override;
    void SetLoopVolume(int voice, float volume) override;
    void StopLoop(int voice) override;
};

}  // namespace platform
