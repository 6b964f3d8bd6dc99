// Store file handling.
#include "persistence/StoreFiles.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace StoreFiles {

std::optional<std::vector<uint8_t>> Read(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    auto bytes = platform::Storage::ReadFile(path, MAX_FILE_BYTES);
    if (!bytes) {
        SetAside(path, "it cannot be read or is too large", "going on without it");
    }
    return bytes;
}

void SetAside(const std::string& path, const std::string& reason, const std::string& outcome) {
    const std::string name = std::filesystem::path(path).filename().string();
    const bool moved = platform::Storage::MoveAside(path, ".corrupt");
    platform::Log::Line(name + " is damaged (" + reason + "); " +
                        (moved ? "kept as " + name + ".corrupt, " : "") + outcome);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return platform::Storage::ReplaceFile(path, bytes);
}

}  // namespace StoreFiles
