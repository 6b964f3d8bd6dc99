// Desktop stand-ins for the phone's services: events go to a JSON-lines log in the data folder,
// the games service keeps a local top ten, the review client only logs. Each completes its
// asynchronous steps on a later frame, as the real services do.
#pragma once

#include <memory>
#include <string>

#include "platform/services/Services.h"

namespace platform {

struct DesktopServiceOptions final {
    std::string dataFolder{};
    bool signIn = true;                // false: sign-in fails (--no-sign-in)
    std::string analyticsFailure{};    // a consent-check reason name to fail start-up with
    std::string reviewRequestError{};  // an error code name for the review request step
    std::string reviewLaunchError{};   // an error code name for the review launch step
    std::string privacyUrl{};
    std::string standIn = "desktop stand-in";  // what the start-up lines call the stand-ins
};

// Everything installed at once; `Services::Install(MakeDesktopServices(options))`.
Services::Set MakeDesktopServices(const DesktopServiceOptions& options);

}  // namespace platform
