// Writes the data folder's files off the main thread, so that saving never stalls a frame. Changes
// land in the order of their latest version: a file changed again while its older change still
// waits drops that one and takes its turn after everything queued since, unless a removal of
// another file waits in between, which must not overtake it. A removal lands only once the latest
// change of every other file in its folder has landed: what is removed (a finished game) may be all
// that still holds what could not be written (its score). Every change is still made by Storage
// (atomic replace, file and folder synced), so a kill loses at most the changes still queued and
// never leaves a torn file.
//
// A failure is logged once for each file and cause in a launch, and once more when that file is
// written again.
//
// Where there are no threads (the browser) the same calls can write later, in a task of their own
// that the platform runs after the frame is shown, or else at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::SaveWriter {

enum class Mode : uint8_t {
    // Each call writes before it returns.
    INLINE,
    // A writer thread does the work; Flush waits for it.
    BACKGROUND,
    // The main thread does the work later, when the platform runs RunDeferred (a task of its own
    // after the frame); the first change queued asks for that run. Flush does the work at once.
    DEFERRED,
};

// BACKGROUND wherever the platform has threads, INLINE otherwise. Changing it flushes first.
void SetMode(Mode mode);
Mode CurrentMode();
// DEFERRED, with what asks the platform for a later call of RunDeferred (called on the main
// thread, at most once until that run). Changing it flushes first.
void SetDeferred(void (*schedule)());
// What the platform calls once asked to (main thread): one piece of queued work, or the queued
// changes up to one made at its turn (ReplaceWith), which takes a run of its own; it asks for a
// further run while anything is left, and the changes left by a run of work land in the next,
// before any further work.
void RunDeferred();
// Starts the writer's thread ahead of the first change (each scene's load calls it), so no
// frame of play starts it: a thread's start maps its stack, and its first allocation maps a heap
// of its own and unmaps what aligning it took, which interrupts every core the game's threads
// run on. Nothing where the mode has no thread or the launch does not save.
void Start();
// Writing that can wait with the queued changes (a log's lines, gathered meanwhile): in DEFERRED
// mode it runs in a later run, in its turn, or at a flush (main thread), in the other modes at
// once.
void WhenWriting(std::function<void()> work);

// Queues the file's new content (main thread).
void Replace(const std::string& path, std::vector<uint8_t> bytes);
// What a change made at its turn gives: the file's new content (nothing leaves the file as it
// is) and lines to log about it, logged on the main thread.
struct Made {
    std::optional<std::vector<uint8_t>> bytes;
    std::vector<std::string> lines;
};
// Queues a change whose content is made at its turn, once every change queued before it has
// landed, from the file as it then stands (main thread): on the writer thread where there is one,
// so the work of making it stays off the frame. It never gives way to a later change of its
// file, nor an earlier one to it. `make` calls nothing of this writer and shares nothing with
// the main thread that a Flush does not order.
void ReplaceWith(const std::string& path, std::function<Made()> make);
// Queues the file's removal (main thread). It is skipped, and the file kept, while another
// file of its folder has a latest change that did not land.
void Delete(const std::string& path);
// Waits until every queued change has landed, then logs what failed (main thread). Failures also
// show at the next Replace or Delete.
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
