// A random identifier made on first launch and kept in the data folder, standing in for the
// phone's device id.
#pragma once

#include <string>

namespace platform {

// The stored id, or a new one (stored for the next launch). When something unreadable is in its
// place, the new id lasts for this launch only and nothing is written over it.
std::string LoadDeviceId(const std::string& dataFolder);

}  // namespace platform
