// The storage layer's hook into the browser's persistent store.
#include "platform/storage/web/WebStorage.h"

#include <emscripten/emscripten.h>

#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

// platform/storage/web/indexeddb.js
extern "C" {
void ozrith_web_storage_sync();
void ozrith_web_storage_later();
}

// The task after the frame that lands the saves the frame queued.
extern "C" EMSCRIPTEN_KEEPALIVE void ozrith_web_storage_run() {
    platform::SaveWriter::RunDeferred();
}

namespace platform {

void WebStorage::Attach() {
    Storage::SetOnChange(&WebStorage::Sync);
}

void WebStorage::WriteAfterFrames() {
    SaveWriter::SetDeferred(&ozrith_web_storage_later);
}

void WebStorage::Sync() {
    ozrith_web_storage_sync();
}

}  // namespace platform
