// Lines of "SCORE<TAB>DATE", best first, written atomically.
#include "platform/services/desktop/LocalLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/storage/Storage.h"

namespace platform {

std::vector<LeaderboardEntry> LocalLeaderboard::Load() const {
    std::vector<LeaderboardEntry> entries;
    const auto bytes = Storage::ReadFile(_path, 64 * 1024);
    if (!bytes) {
        return entries;
    }
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::string line;
    while (std::getline(in, line) && entries.size() < MAX_ENTRIES) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        int score = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + tab, score);
        const std::string date = line.substr(tab + 1, 32);
        if (ec != std::errc{} || end != line.data() + tab || score < 0 ||
            date.find_first_not_of("0123456789-:TZ") != std::string::npos) {
            continue;  // a damaged line is skipped, the rest still count
        }
        entries.push_back({score, date});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    return entries;
}

bool LocalLeaderboard::Submit(int score, const std::string& date) {
    auto entries = Load();
    entries.push_back({score, date});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (entries.size() > MAX_ENTRIES) {
        entries.resize(MAX_ENTRIES);
    }
    std::string text;
    for (const auto& e : entries) {
        text += std::to_string(e.score) + "\t" + e.date + "\n";
    }
    return Storage::ReplaceFile(_path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace platform
