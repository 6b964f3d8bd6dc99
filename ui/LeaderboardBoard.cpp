// The games service's board and the dates of the list.
#include "ui/LeaderboardBoard.h"

#include <algorithm>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/Services.h"
#include "ui/UILeaderboard.h"

namespace {

// Watches the record, or tells the player on the board why it cannot be.
void WatchOrSay(const WatchRecord& watch, const Record& record) {
    UILeaderboard::Say(watch(record));
}

void LoadBoard(const std::string& id, std::function<void(std::vector<LeaderboardRow>)> done,
               WatchRecord watch = {}) {
    platform::Services::GamesLoadScores(id, [done = std::move(done), watch = std::move(watch)](
                                                std::vector<platform::LeaderboardEntry> entries) {
        std::vector<LeaderboardRow> rows;
        rows.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // A shared board ranks its own rows (ties share a rank, the player's own may
            // come after a gap); a local one is ranked by its order.
            rows.push_back(LeaderboardRow{
                .rank = entries[i].rank > 0 ? entries[i].rank : static_cast<int>(i) + 1,
                .score = entries[i].score,
                .date = entries[i].date,
                .isPlayer = entries[i].isPlayer});
            // Any player's game on a shared board can be watched: the service keeps its record.
            if (watch && entries[i].rank > 0 && !entries[i].recordId.empty()) {
                rows.back().actionText = "Watch";
                rows.back().action = [watch, id = entries[i].recordId] { WatchShared(id, watch); };
            }
        }
        // Only the local board's scores are this player's own games, kept on this device.
        const bool local =
            std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.rank == 0; });
        if (watch && local && !rows.empty()) {
            OfferWatch(rows, RecordStore::LoadKept(), watch);
        }
        if (done) {
            done(std::move(rows));
        }
    });
}

}  // namespace

void GamesServiceBoard::Load(std::function<void(std::vector<LeaderboardRow>)> done) {
    LoadBoard(_id, std::move(done), _watch);
}

void OfferWatch(std::vector<LeaderboardRow>& rows, const std::vector<RecordStore::Kept>& kept,
                const WatchRecord& watch) {
    std::vector<bool> taken(kept.size(), false);
    for (LeaderboardRow& row : rows) {
        for (size_t i = kept.size(); i-- > 0;) {
            if (!taken[i] && kept[i].score >= 0 && kept[i].score == row.score) {
                taken[i] = true;
                row.actionText = "Watch";
                row.action = [watch, record = kept[i].record] { WatchOrSay(watch, record); };
                break;
            }
        }
    }
}

void WatchShared(const std::string& recordId, const WatchRecord& watch) {
    platform::Services::GamesLoadRecord(recordId, [watch](std::optional<std::string> text) {
        // A player who left the board meanwhile has moved on.
        if (!UILeaderboard::IsOpen()) {
            return;
        }
        if (!text) {
            UILeaderboard::Say("Could not fetch this game.");
            return;
        }
        RecordParse parsed = ParseRecordText(*text);
        if (!parsed.record) {
            platform::Log::Line("a shared game is not a record: " + parsed.error);
            UILeaderboard::Say("This game cannot be watched.");
            return;
        }
        WatchOrSay(watch, *parsed.record);
    });
}

void DailyBoard::Load(std::function<void(std::vector<LeaderboardRow>)> done) {
    LoadBoard(platform::Services::DAILY_BOARD, std::move(done), _watch);
}

std::string LeaderboardDay(const std::string& iso) {
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto digits = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (i >= iso.size() || iso[i] < '0' || iso[i] > '9') {
                return -1;
            }
            value = value * 10 + (iso[i] - '0');
        }
        return value;
    };
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || iso[4] != '-' ||
        iso[7] != '-') {
        return iso;
    }
    return std::to_string(day) + " " + MONTHS[month - 1] + " " + std::to_string(year);
}
