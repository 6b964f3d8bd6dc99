// A random identifier made on first launch and kept in the data folder.
#include "app/DeviceId.h"

#include <cstdint>
#include <vector>

#include "platform/core/Random.h"
#include "platform/storage/Storage.h"

using namespace platform;

namespace app {

// Returns the identifier stored in device.id if it is exactly 32 lowercase hexadecimal digits;
// otherwise it makes a new one and replaces the file. The digits come from a separate engine
// seeded from entropy, so the game's seeded generator is not advanced.
std::string DeviceId(const std::string& dataDir) {
    const std::string path = dataDir + "/device.id";
    if (const auto bytes = Storage::ReadFile(path, 64)) {
        std::string id(bytes->begin(), bytes->end());
        if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            return id;
        }
    }
    RandomEngine engine(Random::EntropySeed());
    std::string id;
    for (int i = 0; i < 32; ++i) {
        id += "0123456789abcdef"[engine.Range(0, 16)];
    }
    Storage::ReplaceFile(path, std::vector<uint8_t>(id.begin(), id.end()));
    return id;
}

}  // namespace app
