// The player's data folder and safe file operations. Writes replace a file atomically: a crash at
// any moment leaves the old file or the new one, never a torn one. Every change to a file in the
// folder goes through ReplaceFile, AppendFile, DeleteFile or MoveAside.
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
std::string DataPath();
// DataPath() + name, where name starts with "/" (as "/save.dat").
std::string PathInData(const std::string& name);

// A regular file (links followed) is at `path`.
bool FileExists(const std::string& path);

struct FileRead {
    enum class Status : uint8_t {
        OK,
        // Nothing at all is there.
        MISSING,
        // Something is there but could not be read: no permission, an I/O error, or not a regular
        // file (a pipe, a folder, a socket, a device). Nothing about it says it is damaged.
        UNREADABLE,
        // A regular file larger than the caller's limit.
        TOO_LARGE,
    };
    Status Result = Status::MISSING;
    std::vector<uint8_t> Bytes;
    // Why it could not be read, for a log line; empty when OK or MISSING.
    std::string Reason;

    bool Ok() const { return Result == Status::OK; }
};
// Reads the whole file without ever blocking on it: anything but a regular file is refused
// before it is read.
FileRead Read(const std::string& path, size_t maxBytes = 16u * 1024u * 1024u);
// The whole file, or nothing when it cannot be read (Read without the reason).
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path,
                                             size_t maxBytes = 16u * 1024u * 1024u);

// Writes a temporary file of its own beside `path` (created exclusively, owner-only, never
// through a link), flushes and syncs it, renames it over `path` and syncs the folder. A data
// folder that has gone is made again first. Returns false (and logs one line) on failure; the old
// file is then untouched.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The same, handing the failure back instead of logging it (for a writer off the main thread).
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Appends `bytes` whole or not at all: a write that fails part way is cut back. The file is
// opened like the temporary files (never through a link, only a regular file); when the append
// would take it past `maxBytes` it is rolled over to `path + ".1"` first, or emptied when that
// fails, so it never grows past the bound. Returns false with the reason on failure.
bool AppendFile(const std::string& path, const std::string& bytes, size_t maxBytes,
                std::string& error);
// Removes the file (never a folder) and syncs the folder; false when there was nothing to remove
// or it could not be removed.
bool DeleteFile(const std::string& path);
bool DeleteFile(const std::string& path, std::string& error);
// How many set-aside copies of one file are kept: the newest ones.
inline constexpr int KEPT_ASIDE = 3;
// Renames `path` to the first unused name of `path + suffix`, `path + suffix + ".1"`, ... (never
// over an existing file), then removes the oldest copies beyond KEPT_ASIDE. Returns the new name,
// or nothing (with a logged line) when it cannot be moved.
std::optional<std::string> MoveAside(const std::string& path, const std::string& suffix);
// Creates the folder and its parents; false when it cannot be made.
bool EnsureFolder(const std::string& folder);
// Removes temporary files that an interrupted write left in the folder.
void RemoveStaleTemporaries(const std::string& folder);
// Called after every change that landed (a replace, an append, a delete, a move aside), on the
// thread that made it: the browser build (which has one thread) copies the folder into its
// persistent store from here. Null: nothing is called.
void SetOnChange(void (*listener)());

namespace testing {
// Makes the next write of file bytes (a replace or an append) fail after this many bytes, as a
// full disk or a kill would (tests only).
void FailNextWriteAfter(size_t bytes);
// Makes the next Read of a regular file fail to open with this error (EACCES, EIO), as a file
// without read permission or a failing disk would (tests only).
void FailNextRead(int error);
// The temporary names the next replace of `path` tries first, in order.
std::vector<std::string> NextTemporaryNames(const std::string& path, int count);
// Folder syncs made so far (after replaces, removals and moves).
uint64_t FolderSyncs();
}  // namespace testing
}  // namespace Storage

}  // namespace platform
