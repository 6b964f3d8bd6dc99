// Store file handling.
#include "persistence/StoreFiles.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace StoreFiles {
namespace {

// Keeps only the last part of the path for log lines: "/data/save.dat" becomes "save.dat".
std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

void LogAll(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        platform::Log::Line(line);
    }
}

}  // namespace

Loaded Read(const std::string& path, const std::string& outcome, size_t maxBytes) {
    // A read must see what the game last wrote, even if it is still on its way to the disk.
    platform::SaveWriter::Flush();
    // ReadHere never logs; it appends its messages here, and this wrapper logs them once the read
    // is done.
    std::vector<std::string> lines;
    Loaded loaded = ReadHere(path, outcome, maxBytes, lines);
    LogAll(lines);
    return loaded;
}

// Turns the storage status into what a store needs to know: bytes to decode, nothing there, or
// something that must not be overwritten. Only the unreadable and oversized cases add a line.
Loaded ReadHere(const std::string& path, const std::string& outcome, size_t maxBytes,
                std::vector<std::string>& lines) {
    using Status = platform::Storage::FileRead::Status;
    platform::Storage::FileRead read = platform::Storage::Read(path, maxBytes);
    Loaded loaded;
    switch (read.Result) {
        case Status::OK:
            loaded.Result = Loaded::Found::BYTES;
            loaded.Bytes = std::move(read.Bytes);
            break;
        // Result keeps its initial NOTHING and no line is added, since having no file yet is an
        // ordinary state.
        case Status::MISSING:
            break;
        case Status::UNREADABLE:
            loaded.Result = Loaded::Found::UNREADABLE;
            lines.push_back(NameOf(path) + " cannot be read (" + read.Reason +
                            "); left as it is, " + outcome);
            break;
        // Result stays NOTHING here too, so the caller carries on as if there were no file and may
        // write a new one under the same name.
        case Status::TOO_LARGE:
            SetAsideHere(path, read.Reason, outcome, lines);
            break;
    }
    return loaded;
}

void SetAside(const std::string& path, const std::string& reason, const std::string& outcome) {
    std::vector<std::string> lines;
    SetAsideHere(path, reason, outcome, lines);
    LogAll(lines);
}

void SetAsideHere(const std::string& path, const std::string& reason, const std::string& outcome,
                  std::vector<std::string>& lines) {
    // The result is empty when no copy was kept, and the message then drops the "kept as" part.
    // Otherwise it reads like "save.dat is damaged (reason); kept as save.dat.corrupt, using the
    // default settings".
    const auto aside = platform::Storage::MoveAside(path, ".corrupt");
    lines.push_back(NameOf(path) + " is damaged (" + reason + "); " +
                    (aside ? "kept as " + NameOf(*aside) + ", " : "") + outcome);
}

// Takes the bytes by value and moves them on, so a freshly encoded buffer reaches the writer
// without being copied.
void Write(const std::string& path, std::vector<uint8_t> bytes) {
    platform::SaveWriter::Replace(path, std::move(bytes));
}

void Remove(const std::string& path) {
    platform::SaveWriter::Delete(path);
}

}  // namespace StoreFiles
