// The player's data folder and safe file operations. Writes replace a file atomically: a crash at
// any moment leaves the old file or the new one, never a torn one. Every change to a file in the
// folder goes through ReplaceFile, AppendFile, DeleteFile or MoveAside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace Storage {
void SetDataPath(std::string folder);
// The per-user folder the game keeps its files in (created at start-up).
std::string DataPath();
// DataPath() + name, where name starts with "/" (as "/save.dat").
std::string PathInData(const std::string& name);

// The per-user data folder as the XDG rules give it: $XDG_DATA_HOME/ozrith/Ozrith, else
// $HOME/.local/share/ozrith/Ozrith. An empty or relative value is ignored; nothing when neither
// gives an absolute folder (never the current directory).
std::optional<std::string> DefaultDataFolder(const char* xdgDataHome, const char* home);

// What this launch may do with the data folder.
enum class Access : uint8_t {
    READ_WRITE,
    // Files are read but nothing is changed: another copy of the game owns the folder.
    READ_ONLY,
    // There is no folder to use: every file reads as missing and nothing is written.
    NONE,
};
// Changes refused by the access (a replace, an append, a removal, a move aside) fail without a
// reason and without a log line: the launch said once, at start-up, that it does not save.
void SetAccess(Access access);
Access CurrentAccess();

// The advisory lock that makes one copy of the game the folder's only writer, held until
// UnlockFolder or the end of the process.
enum class LockResult : uint8_t { LOCKED, BUSY, FAILED };
inline constexpr const char* LOCK_FILE = "ozrith.lock";
LockResult LockFolder(const std::string& folder, std::string& error);
void UnlockFolder();
// Whether a temporary file for `longestName` can be made in the folder (a name that fits, a
// folder that takes a write); the reason when not.
bool CanWrite(const std::string& folder, const std::string& longestName, std::string& error);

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

// Writes a temporary file of its own beside `path` (an unpredictable name, created exclusively,
// owner-only, never through a link), flushes and syncs it, renames it over `path` and syncs the
// folder. A data folder that has gone is made again first. Returns false (and logs one line) on
// failure; the old file is then untouched, except when only the folder's sync failed: the new
// file is then in place but may not survive a power cut, and the write still counts as failed.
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
// Removes the temporary files that interrupted writes of the named files left in the folder
// (NAME.tmp-XXXXXX, and NAME.tmp or NAME.tmp-PID-N from older builds); nothing else is touched.
// Only the folder's lock holder may call it: another copy's write in progress looks the same.
void RemoveStaleTemporaries(const std::string& folder, std::span<const std::string_view> names);
// Whether `file` is a temporary file of a write of `name`.
bool IsTemporaryOf(std::string_view file, std::string_view name);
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
// While on, every write of file bytes and every file sync fails with ENOSPC, as on a full
// disk (tests only).
void SetDiskFull(bool full);
// Makes the next sync of a folder fail with this error (tests only).
void FailNextFolderSync(int error);
// Folder syncs made so far (after replaces, removals and moves).
uint64_t FolderSyncs();
}  // namespace testing
}  // namespace Storage

}  // namespace platform
