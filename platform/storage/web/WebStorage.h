// The data folder in the browser: an IndexedDB-backed folder the page loads before the game
// starts. Every change the storage layer makes is copied back to IndexedDB soon after.
#pragma once

namespace platform {

namespace WebStorage {
// The folder the page mounted (and filled from IndexedDB) before main() ran.
inline constexpr const char* DATA_FOLDER = "/ozrith";
// Copies changes to IndexedDB after every Storage change, and when the page is hidden.
void Attach();
// Asks for one more copy now; copies never overlap, one asked for during a copy runs after it.
void Sync();
}  // namespace WebStorage

}  // namespace platform
