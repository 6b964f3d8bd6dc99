// The outbox file: record texts (base64url, so never a line break in one), one a line, replaced
// atomically on every change.
#include "platform/services/desktop/LeaderboardOutbox.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {

LeaderboardOutbox::LeaderboardOutbox(std::string path) : _path(std::move(path)) {
    const Storage::FileRead read = Storage::Read(_path, MAX_FILE_BYTES);
    if (!read.Ok()) {
        return;
    }
    std::string line;
    for (const uint8_t byte : read.Bytes) {
        if (byte == '\n') {
            if (!line.empty()) {
                _records.push_back(line);
            }
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    // A last line without its break was cut short by a crash mid-write of an older version; the
    // atomic replace never leaves one, so anything there is kept and the service judges it.
    if (!line.empty()) {
        _records.push_back(line);
    }
}

bool LeaderboardOutbox::Add(const std::string& text) {
    if (text.empty() || text.find('\n') != std::string::npos) {
        return false;
    }
    std::lock_guard lock(_mutex);
    if (std::find(_records.begin(), _records.end(), text) != _records.end()) {
        return true;
    }
    _records.push_back(text);
    if (_records.size() > MAX_RECORDS) {
        _records.erase(_records.begin());
        Log::Line("leaderboard: the oldest waiting game was let go (too many waiting)");
    }
    return Write();
}

void LeaderboardOutbox::Remove(const std::string& text) {
    std::lock_guard lock(_mutex);
    const auto found = std::find(_records.begin(), _records.end(), text);
    if (found == _records.end()) {
        return;
    }
    _records.erase(found);
    Write();
}

std::vector<std::string> LeaderboardOutbox::Pending() const {
    std::lock_guard lock(_mutex);
    return _records;
}

bool LeaderboardOutbox::Write() {
    std::vector<uint8_t> bytes;
    for (const std::string& record : _records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
        bytes.push_back('\n');
    }
    return Storage::ReplaceFile(_path, bytes);
}

}  // namespace platform
