// The data folder in the browser: a folder in memory that the page fills from IndexedDB before
// the game starts. Every change the storage layer makes is copied back to IndexedDB soon after
// (platform/storage/web/indexeddb.js), and at once when the page is hidden.
#pragma once

namespace platform {

namespace WebStorage {
// The folder the page mounted (and filled from IndexedDB) before main() ran.
inline constexpr const char* DATA_FOLDER = "/ozrith";
// Copies changes to IndexedDB after every Storage change.
void Attach();
// Saves are written in a task of their own after the frame that made them (the frame only queues
// them); the page going away writes them at once.
void WriteAfterFrames();
// Asks for a copy of what changed; the changes of one frame go in one copy.
void Sync();
}  // namespace WebStorage

}  // namespace platform
