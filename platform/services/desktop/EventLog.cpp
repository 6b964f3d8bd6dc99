// Appending with rollover; a failure to write is logged once and never reaches the game.
#include "platform/services/desktop/EventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"

namespace platform {

void EventLog::Append(const std::string& jsonLine) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(_path, ec);
    if (!ec && size + jsonLine.size() + 1 > MAX_BYTES) {
        std::filesystem::rename(_path, _path + ".1", ec);
    }
    std::ofstream out(_path, std::ios::app | std::ios::binary);
    if (!out) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Line("cannot write the event log " + _path);
        }
        return;
    }
    out << jsonLine << '\n';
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
