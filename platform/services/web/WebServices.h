// The services in the browser: the desktop's stand-ins (event log, local leaderboard, review
// stub) with their files in the browser's data folder, haptics through the vibration API where
// the browser has one, and links opened in a new tab.
#pragma once

#include "platform/services/Services.h"
#include "platform/services/desktop/DesktopServices.h"

namespace platform {

Services::Set MakeWebServices(const DesktopServiceOptions& options);

}  // namespace platform
