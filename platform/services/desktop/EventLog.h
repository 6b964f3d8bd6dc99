// A bounded JSON-lines log in the data folder: the desktop stand-in for the analytics services.
// It rolls over at MAX_BYTES, keeping one older file (NAME.1), and never holds a partial line.
// Where saves wait for a task after the frame (the browser), the lines of a frame wait with them
// and go in one write; elsewhere each line is written as it comes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class EventLog final : public std::enable_shared_from_this<EventLog> {
public:
    static constexpr size_t MAX_BYTES = 1024u * 1024u;

    explicit EventLog(std::string path) : _path(std::move(path)) {}
    // Appends one line (a JSON object text without its line break), whole or not at all.
    void Append(const std::string& jsonLine);
    const std::string& Path() const { return _path; }

private:
    // Writes the lines gathered so far, in one append.
    void WritePending();

    std::string _path;
    std::string _pending;
    // The last append failed: one line said why, and the next failures stay quiet until a line
    // is written again.
    bool _failing = false;
};

// The current wall-clock time as ISO 8601 text in UTC (for dates players see).
std::string NowIso8601();

}  // namespace platform
