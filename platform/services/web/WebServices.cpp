// Haptic presets as vibration patterns; everything else as on the desktop.
#include "platform/services/web/WebServices.h"

#include <memory>

// platform/services/web/services.js
extern "C" {
int ozrith_web_can_vibrate();
void ozrith_web_vibrate(const int* pattern, int count);
void ozrith_web_open_url(const char* url);
}

namespace platform {
namespace {

class WebHaptics final : public HapticsBackend {
public:
    void Initialise() override { _available = ozrith_web_can_vibrate() != 0; }
    void Play(HapticPreset preset) override {
        if (!_available) {
            return;  // no vibration API (desktop browsers, iOS): silent
        }
        // Milliseconds on, off, on: short taps for selection, a double pulse for the outcomes.
        static constexpr int kSelection[] = {8};
        static constexpr int kSuccess[] = {12, 60, 18};
        static constexpr int kFailure[] = {30, 50, 30};
        static constexpr int kHeavy[] = {40};
        static constexpr int kSoft[] = {15};
        switch (preset) {
            case HapticPreset::SELECTION:
                ozrith_web_vibrate(kSelection, 1);
                break;
            case HapticPreset::SUCCESS:
                ozrith_web_vibrate(kSuccess, 3);
                break;
            case HapticPreset::FAILURE:
                ozrith_web_vibrate(kFailure, 3);
                break;
            case HapticPreset::HEAVY_IMPACT:
                ozrith_web_vibrate(kHeavy, 1);
                break;
            case HapticPreset::SOFT_IMPACT:
                ozrith_web_vibrate(kSoft, 1);
                break;
        }
    }

private:
    bool _available = false;
};

}  // namespace

Services::Set MakeWebServices(const DesktopServiceOptions& options) {
    Services::Set set = MakeDesktopServices(options);
    set.haptics = std::make_shared<WebHaptics>();
    set.openUrl = [](const std::string& url) { ozrith_web_open_url(url.c_str()); };
    return set;
}

}  // namespace platform
