// File handling shared by the two stores: bounded reads, atomic writes, and setting aside a file
// that cannot be read so the game never meets it twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace StoreFiles {
// The store files are a few hundred bytes; anything far larger is not one of them.
inline constexpr size_t MAX_FILE_BYTES = 256 * 1024;

// The file's bytes; nothing when it does not exist. A file that exists but cannot be read is
// set aside and reads as nothing.
std::optional<std::vector<uint8_t>> Read(const std::string& path);
// Renames the file to NAME.corrupt (replacing an older one) and logs one line with the reason
// and what the game does instead.
void SetAside(const std::string& path, const std::string& reason, const std::string& outcome);
// Replaces the file atomically; a failure is logged and the old file stays.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes);
}  // namespace StoreFiles
