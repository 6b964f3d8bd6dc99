// Writes the stores' files off the main thread, so that saving never stalls a frame. Each file
// keeps only its latest change: a replace or a removal queued while an older one still waits
// takes its place. Every change is still made by Storage (atomic replace, file and folder synced),
// so a kill loses at most the changes still queued and never leaves a torn file.
//
// Where there are no threads (a browser build without them) the same calls write at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::SaveWriter {

enum class Mode : uint8_t {
    // Each call writes before it returns.
    INLINE,
    // A writer thread does the work; Flush waits for it.
    BACKGROUND,
};

// BACKGROUND wherever the platform has threads, INLINE otherwise. Changing it flushes first.
void SetMode(Mode mode);
Mode CurrentMode();

// Queues the file's new content (main thread).
void Replace(const std::string& path, std::vector<uint8_t> bytes);
// Queues the file's removal (main thread).
void Delete(const std::string& path);
// Waits until every queued change has landed, then logs the changes that failed, one line each
// (main thread). Failures also show at the next Replace or Delete.
void Flush();

namespace testing {
// While held, the writer starts no new change (the queue only collects them).
void Hold(bool held);
// Drops the changes still queued, as a kill of the game would; a change already being written
// lands whole or not at all.
void Kill();
// Changes made on disk so far (replaces and removals).
uint64_t Completed();
}  // namespace testing

}  // namespace platform::SaveWriter
