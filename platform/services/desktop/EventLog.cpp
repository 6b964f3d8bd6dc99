// Appending with rollover; a failure to write is logged once and never reaches the game.
#include "platform/services/desktop/EventLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace platform {

void EventLog::Append(const std::string& jsonLine) {
    const bool asked = !_pending.empty();
    _pending += jsonLine;
    _pending += '\n';
    const std::weak_ptr<EventLog> self = weak_from_this();
    if (SaveWriter::CurrentMode() != SaveWriter::Mode::DEFERRED || self.expired()) {
        WritePending();
    } else if (!asked) {
        SaveWriter::WhenWriting([self] {
            if (const auto log = self.lock()) {
                log->WritePending();
            }
        });
    }
}

void EventLog::WritePending() {
    if (_pending.empty()) {
        return;
    }
    const std::string lines = std::move(_pending);
    _pending.clear();
    std::string error;
    if (Storage::AppendFile(_path, lines, MAX_BYTES, error)) {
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
    // The text changes once a second, and the game asks for it at every event.
    thread_local std::time_t last = -1;
    thread_local char buf[32];
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now != last) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        // Written by hand: the browser's strftime is a script of its own, slow on a phone.
        char* at = buf;
        const auto digits = [&at](int value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10) {
                at[i] = static_cast<char>('0' + value % 10);
            }
            at += width;
        };
        const auto put = [&at](char c) { *at++ = c; };
        digits(std::clamp(utc.tm_year + 1900, 0, 9999), 4);
        put('-');
        digits(utc.tm_mon + 1, 2);
        put('-');
        digits(utc.tm_mday, 2);
        put('T');
        digits(utc.tm_hour, 2);
        put(':');
        digits(utc.tm_min, 2);
        put(':');
        digits(utc.tm_sec, 2);
        put('Z');
        put('\0');
        last = now;
    }
    return buf;
}

}  // namespace platform
