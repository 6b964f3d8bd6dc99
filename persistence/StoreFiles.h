// File handling shared by the two stores: bounded reads that never block, writes off the frame,
// and setting aside a file that was read and found damaged so the game never meets it twice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace StoreFiles {
// Every file the game replaces in its data folder (through temporary files of its own): the only
// names whose leftovers the start-up sweep removes. A new file written that way is added here.
inline constexpr std::array<std::string_view, 7> GAME_FILES{
    "save.dat",    "session.dat", "session.end",    "record.dat",
    "records.dat", "device.id",   "leaderboard.dat"};

// The store files are a few hundred bytes; anything far larger is not one of them.
inline constexpr size_t MAX_FILE_BYTES = 256 * 1024;

struct Loaded {
    enum class Found : uint8_t {
        NOTHING,
        // Something is there that cannot be read (no permission, an I/O error, not a regular
        // file). It is left untouched; the store must not write over it during this launch.
        UNREADABLE,
        BYTES,
    };
    Found Result = Found::NOTHING;
    std::vector<uint8_t> Bytes;
};

// Reads the store's file. An unreadable one is logged in one line ending with `outcome` (what
// the game does instead); a regular file too large to be a store is set aside as damaged and
// reads as nothing.
Loaded Read(const std::string& path, const std::string& outcome, size_t maxBytes = MAX_FILE_BYTES);
// The same read without waiting for the writer and with its line added to `lines`, for work the
// writer itself does in its turn (SaveWriter::ReplaceWith).
Loaded ReadHere(const std::string& path, const std::string& outcome, size_t maxBytes,
                std::vector<std::string>& lines);
// Moves the file aside as NAME.corrupt (numbered after older copies, never over one) and logs
// one line with the reason, the name it is kept under, and what the game does instead.
void SetAside(const std::string& path, const std::string& reason, const std::string& outcome);
void SetAsideHere(const std::string& path, const std::string& reason, const std::string& outcome,
                  std::vector<std::string>& lines);
// Replaces the file atomically, in the background where the platform can; the last write queued
// for a file wins. A failure is logged and the old file stays.
void Write(const std::string& path, std::vector<uint8_t> bytes);
// Removes the file, after the writes queued before and only once every other file of the folder
// has its latest write landed (otherwise it stays, for the next launch to come back to).
void Remove(const std::string& path);
}  // namespace StoreFiles
