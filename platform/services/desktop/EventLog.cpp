// Appending with rollover; a failure to write is logged once and never reaches the game.
#include "platform/services/desktop/EventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {

void EventLog::Append(const std::string& jsonLine) {
    std::string error;
    if (Storage::AppendFile(_path, jsonLine + "\n", MAX_BYTES, error)) {
        _failing = false;
        return;
    }
    // Refused without a reason: this launch does not save, and said so once already.
    if (!_failing && !error.empty()) {
        _failing = true;
        Log::Line("event log: " + error + "; events are not kept until it can be written");
    }
}

std::string NowIso8601() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

}  // namespace platform
