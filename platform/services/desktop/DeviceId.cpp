// device.id: 32 lower-case hex digits.
#include "platform/services/desktop/DeviceId.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/Storage.h"

namespace platform {

// Returns the id kept in the data folder if it is well formed, and otherwise draws a new one,
// which replaces the file unless that file could not be read.
std::string LoadDeviceId(const std::string& dataFolder) {
    const std::string path = dataFolder + "/device.id";
    const Storage::FileRead read = Storage::Read(path, 64);
    if (read.Ok()) {
        std::string id(read.Bytes.begin(), read.Bytes.end());
        // The match is exact: 32 digits followed by a line break are 33 bytes, so that file counts
        // as malformed and gets a new id.
        if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            return id;
        }
    }
    RandomEngine engine(Random::EntropySeed());
    std::string id;
    for (int i = 0; i < 32; ++i) {
        id += "0123456789abcdef"[engine.Range(0, 16)];
    }
    if (read.Result == Storage::FileRead::Status::UNREADABLE) {
        Log::Line("device.id cannot be read (" + read.Reason +
                  "); left as it is, using a new id for this launch");
        return id;
    }
    Storage::ReplaceFile(path, std::vector<uint8_t>(id.begin(), id.end()));
    return id;
}

}  // namespace platform
