// The storage layer's hook into the browser's persistent store.
#include "platform/storage/web/WebStorage.h"

#include "platform/storage/Storage.h"

// platform/storage/web/indexeddb.js
extern "C" {
void ozrith_web_storage_sync();
}

namespace platform {

void WebStorage::Attach() {
    Storage::SetOnChange(&WebStorage::Sync);
}

void WebStorage::Sync() {
    ozrith_web_storage_sync();
}

}  // namespace platform
