// The player's data folder and safe file operations. Writes replace a file atomically: a crash at
// any moment leaves the old file or the new one, never a torn one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace Storage {
void SetDataPath(std::string folder);
// The per-user folder the game keeps its files in (created at start-up).
const std::string& DataPath();
// DataPath() + name, where name starts with "/" (as "/save.dat").
std::string PathInData(const std::string& name);

bool FileExists(const std::string& path);
// The whole file, or nothing when it cannot be read. Files above `maxBytes` are refused.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path,
                                             size_t maxBytes = 16u * 1024u * 1024u);
// Writes a temporary file beside `path`, flushes and syncs it, renames it over `path` and syncs
// the folder. Returns false (and logs one line) on failure; the old file is then untouched.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool DeleteFile(const std::string& path);
// Renames `path` to `path + suffix`, replacing an older file of that name.
bool MoveAside(const std::string& path, const std::string& suffix);
// Creates the folder and its parents; false when it cannot be made.
bool EnsureFolder(const std::string& folder);
// Called after every change that landed (a replace, a delete, a move aside): the browser build
// copies the folder into its persistent store from here. Null: nothing is called.
void SetOnChange(void (*listener)());

namespace testing {
// Makes the next ReplaceFile fail after writing this many bytes of the temporary file, as a full
// disk or a kill would (tests only).
void FailNextWriteAfter(size_t bytes);
}  // namespace testing
}  // namespace Storage

}  // namespace platform
