// The stand-in for the phone's device id, kept in the data folder.
#pragma once

#include <string>

namespace app {
// The id in `dataDir`/device.id, made (32 random hex digits) and stored on first launch.
std::string DeviceId(const std::string& dataDir);
}  // namespace app
