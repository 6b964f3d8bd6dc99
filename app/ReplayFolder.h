// A folder of its own for a replay, so that watching a game never touches the player's saves;
// removed with everything in it when the replay ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace app {

struct ReplayFolder {
    // Empty when no folder could be made.
    std::string path;

    ReplayFolder() {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) {
            return;
        }
        std::string pattern = (temp / "ozrith-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~ReplayFolder() {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
};

}  // namespace app
