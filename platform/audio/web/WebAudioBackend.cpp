// The backend's calls go straight to platform/audio/web/webaudio.js.
#include "platform/audio/web/WebAudioBackend.h"

#include <algorithm>

extern "C" {
// Hands each backend call to a C-linkage function on the JavaScript side and keeps no state of its
// own. Volumes are limited to 0..1 and one-shot pitch to 0.25..4 before they cross over, while
// voice ids pass through unchanged.
void ozrith_web_audio_open(const char* folderUrl);
void ozrith_web_audio_once(const char* clip, float volume, float pitch);
int ozrith_web_audio_loop(const char* clip, float volume);
void ozrith_web_audio_loop_volume(int voice, float volume);
void ozrith_web_audio_loop_stop(int voice);
}

namespace platform {

WebAudioBackend::WebAudioBackend(const std::string& audioFolderUrl) {
    ozrith_web_audio_open(audioFolderUrl.c_str());
}

void WebAudioBackend::PlayOnce(const std::string& clip, float volume, float pitch) {
    // A volume of 1.3 goes out as 1, and a pitch of 0.1 as 0.25.
    ozrith_web_audio_once(clip.c_str(), std::clamp(volume, 0.0f, 1.0f),
                          std::clamp(pitch, 0.25f, 4.0f));
}

int WebAudioBackend::StartLoop(const std::string& clip, float volume) {
    return ozrith_web_audio_loop(clip.c_str(), std::clamp(volume, 0.0f, 1.0f));
}

void WebAudioBackend::SetLoopVolume(int voice, float volume) {
    ozrith_web_audio_loop_volume(voice, std::clamp(volume, 0.0f, 1.0f));
}

void WebAudioBackend::StopLoop(int voice) {
    ozrith_web_audio_loop_stop(voice);
}

}  // namespace platform
