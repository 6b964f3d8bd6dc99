// Lines of "SCORE<TAB>DATE", best first, written atomically.
#include "platform/services/desktop/LocalLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

// The entries that could be read, with a count of the lines that could not. Prepare uses the count
// to decide whether the file must be set aside; Load ignores it.
struct Parsed {
    std::vector<LeaderboardEntry> entries;
    size_t damagedLines = 0;
};

// Adds to the entries only when the whole line is good: "1200<TAB>2031-05-06T07:08:09Z" has its
// tab at 4 and gives 1200 and the date, while a blank line has no tab and is refused.
bool ParseLine(const std::string& line, std::vector<LeaderboardEntry>& entries) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
        return false;
    }
    int score = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + tab, score);
    const std::string date = line.substr(tab + 1, 32);
    // The number must end exactly at the tab, so "12x" is refused although from_chars reads 12
    // from it; a score too large for an int is refused through ec.
    if (ec != std::errc{} || end != line.data() + tab || score < 0 || date.empty() ||
        date.find_first_not_of("0123456789-:TZ") != std::string::npos) {
        return false;
    }
    entries.push_back({score, date});
    return true;
}

Parsed Parse(const std::vector<uint8_t>& bytes) {
    Parsed parsed;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        if (!ParseLine(line, parsed.entries)) {
            ++parsed.damagedLines;  // a damaged line is skipped, the rest still count
        }
    }
    // Stable, so equal scores keep the order they have in the file. The cut comes after the sort,
    // or a better score further down could be lost.
    std::stable_sort(parsed.entries.begin(), parsed.entries.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (parsed.entries.size() > LocalLeaderboard::MAX_ENTRIES) {
        parsed.entries.resize(LocalLeaderboard::MAX_ENTRIES);
    }
    return parsed;
}

}  // namespace

// Answers from memory once Prepare has kept a list. Before that it reads the file at every call,
// flushing the save writer first so that a replacement still queued there is seen.
std::vector<LeaderboardEntry> LocalLeaderboard::Load() const {
    if (_entries) {
        return *_entries;
    }
    SaveWriter::Flush();
    const Storage::FileRead read = Storage::Read(_path, MAX_FILE_BYTES);
    return read.Ok() ? Parse(read.Bytes).entries : std::vector<LeaderboardEntry>{};
}

// Settles the file's state once: either _unreadable or _entries is set, and later calls return
// from that without touching the disk.
bool LocalLeaderboard::Prepare() {
    if (!_unreadable && !_entries) {
        using Status = Storage::FileRead::Status;
        const std::string name = std::filesystem::path(_path).filename().string();
        SaveWriter::Flush();
        const Storage::FileRead read = Storage::Read(_path, MAX_FILE_BYTES);
        if (read.Result == Status::UNREADABLE) {
            // Writing a list of one over it would lose the ten best for good.
            _unreadable = true;
            Log::Line(name + " cannot be read (" + read.Reason +
                      "); left as it is, scores are not kept during this launch");
            return false;
        }
        Parsed parsed = read.Ok() ? Parse(read.Bytes) : Parsed{};
        if (read.Result == Status::TOO_LARGE || parsed.damagedLines > 0) {
            const std::string reason = read.Result == Status::TOO_LARGE
                                           ? read.Reason
                                           : std::to_string(parsed.damagedLines) + " damaged lines";
            // Must come before Submit's replacement, which holds only the good entries and would
            // wipe out the damaged lines.
            const auto aside = Storage::MoveAside(_path, ".corrupt");
            Log::Line(name + " is damaged (" + reason + "); " +
                      (aside ? "kept as " + std::filesystem::path(*aside).filename().string() + ", "
                             : "") +
                      "going on with the " + std::to_string(parsed.entries.size()) +
                      " scores it still held");
        }
        // Set even when the list is empty: a present but empty list means the file has been dealt
        // with.
        _entries = std::move(parsed.entries);
    }
    return !_unreadable;
}

// True means the list was handed to the writer, not that the score made the ten. The date should
// be non-empty and use only digits, "-", ":", "T" and "Z", and the score should not be negative,
// or ParseLine refuses the line at the next launch.
bool LocalLeaderboard::Submit(int score, const std::string& date) {
    if (!Prepare()) {
        return false;
    }
    std::vector<LeaderboardEntry>& entries = *_entries;
    entries.push_back({score, date});
    // The new score was added last, so on a tie it ranks behind the older ones: with ten entries
    // and a lowest of 500, another 500 lands eleventh and is cut.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (entries.size() > MAX_ENTRIES) {
        entries.resize(MAX_ENTRIES);
    }
    std::string text;
    for (const auto& e : entries) {
        text += std::to_string(e.score) + "\t" + e.date + "\n";
    }
    // Through the stores' writer, in order with them: a finished game's file goes only once its
    // score is in.
    SaveWriter::Replace(_path, std::vector<uint8_t>(text.begin(), text.end()));
    return true;
}

}  // namespace platform
