// The storage layer's hook into the browser's persistent store.
#include "platform/storage/web/WebStorage.h"

#include "platform/storage/Storage.h"

// platform/storage/web/idbfs.js
extern "C" {
void ozrith_web_storage_sync();
void ozrith_web_storage_sync_when_hidden();
}

namespace platform {

void WebStorage::Attach() {
    Storage::SetOnChange(&WebStorage::Sync);
    ozrith_web_storage_sync_when_hidden();
}

void WebStorage::Sync() {
    ozrith_web_storage_sync();
}

}  // namespace platform
