// The shared leaderboard's requests and answers, as both clients make and read them.
#include "platform/services/LeaderboardProtocol.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace platform::LeaderboardProtocol {
namespace {

using nlohmann::json;

// A wrong status, malformed text (parsed with exceptions off) and a non-object all become a null
// json. Calling find on that gives end(), so the readers below need no separate error path.
json Parse(int status, const std::string& body, int expected) {
    if (status != expected) {
        return json();
    }
    json parsed = json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed : json();
}

std::string StringOf(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// A missing or non-integer value reads as 0; a fraction such as 12.5 is not rounded.
int IntOf(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// Exactly 32 lowercase hex digits, so an accepted id holds no slash or other character that would
// alter the path RecordPath builds.
bool IsRecordId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

LeaderboardEntry EntryOf(const json& row) {
    LeaderboardEntry entry;
    entry.score = IntOf(row, "score");
    entry.rank = IntOf(row, "rank");
    const std::string record = StringOf(row, "record");
    // A malformed record id is blanked but the row keeps its score and rank.
    entry.recordId = IsRecordId(record) ? record : "";
    return entry;
}

}  // namespace

// Expects the three lines WriteIdentity makes, in that order. An identity stored for another url
// is rejected, as is an empty token; an empty player is accepted.
std::optional<Identity> ReadIdentity(const std::string& text, const std::string& url) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text ended by a newline counts as a line, so a file cut off within the token yields two
    // lines and is rejected.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (lines.size() != 3 || lines[0] != url || lines[2].empty()) {
        return std::nullopt;
    }
    return Identity{lines[1], lines[2]};
}

// The newline after the token is required: without it ReadIdentity would not see the third line.
std::string WriteIdentity(const std::string& url, const Identity& identity) {
    return url + "\n" + identity.player + "\n" + identity.token + "\n";
}

std::string FirstContactBody(const std::string& device, const std::string& name) {
    return json{{"device", device}, {"name", name}}.dump();
}

std::optional<Identity> FirstContactAnswer(int status, const std::string& body) {
    const json answer = Parse(status, body, 201);
    Identity identity{StringOf(answer, "player"), StringOf(answer, "token")};
    // Every failure shows up here as an empty token, whether from the status, the body or a
    // missing field. Status 0 is passed over without a log line.
    if (identity.token.empty()) {
        if (status != 0) {
            Log::Line("leaderboard: first contact refused (" + std::to_string(status) + ")");
        }
        return std::nullopt;
    }
    return identity;
}

// The record travels as one JSON string; dump escapes its quotes and newlines.
std::string SubmitBody(const std::string& device, const std::string& recordText) {
    return json{{"device", device}, {"record", recordText}}.dump();
}

// LATER covers status 0, 401, 429 and 5xx. All else is ANSWERED, including 409, which unlike the
// other 4xx codes is not logged as a refusal.
Submitted SubmitAnswer(int status, const std::string& body) {
    if (status == 0 || status == 401 || status == 429 || status >= 500) {
        return Submitted::LATER;
    }
    if (status >= 400 && status != 409) {
        // Refused for good (it does not replay, or is not a game): it can never count.
        const json answer = json::parse(body, nullptr, false);
        // The error code only enriches the log line, so a body that is not JSON leaves it empty
        // and does not change the result.
        const std::string code = answer.is_object() ? StringOf(answer, "error") : "";
        Log::Line("leaderboard: a game was refused (" + std::to_string(status) +
                  (code.empty() ? "" : ", " + code) + ")");
    }
    return Submitted::ANSWERED;
}

// Any id other than the daily one falls to "all".
std::string BoardName(const std::string& leaderboardId) {
    return leaderboardId == Services::DAILY_BOARD ? "daily" : "all";
}

std::string TopPath(const std::string& board) {
    return "/v1/boards/" + board + "?limit=10";
}

std::string BestPath(const std::string& board, const std::string& player) {
    return "/v1/boards/" + board + "/players/" + player + "/best";
}

// Keeps the rows in the order received and skips those that are not objects. `own` is reset before
// parsing, so it is false even when the answer is unusable.
std::vector<LeaderboardEntry> TopEntries(int status, const std::string& body,
                                         const std::string& player, bool& own) {
    std::vector<LeaderboardEntry> entries;
    own = false;
    const json answer = Parse(status, body, 200);
    const auto rows = answer.find("entries");
    if (rows == answer.end() || !rows->is_array()) {
        return entries;
    }
    for (const json& row : *rows) {
        if (!row.is_object()) {
            continue;
        }
        LeaderboardEntry entry = EntryOf(row);
        // StringOf gives "" for a row without a player, so without the empty check an unknown
        // player would match such rows.
        entry.isPlayer = !player.empty() && StringOf(row, "player") == player;
        own = own || entry.isPlayer;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A missing or null "best" gives nullopt, as a failed request does. The path names a single
// player, so the entry is marked as theirs without comparing ids.
std::optional<LeaderboardEntry> BestEntry(int status, const std::string& body) {
    const json answer = Parse(status, body, 200);
    const auto best = answer.find("best");
    if (best == answer.end() || !best->is_object()) {
        return std::nullopt;
    }
    LeaderboardEntry entry = EntryOf(*best);
    entry.isPlayer = true;
    return entry;
}

// An invalid id gives an empty path, which callers must check before making a request.
std::string RecordPath(const std::string& recordId) {
    return IsRecordId(recordId) ? "/v1/records/" + recordId : "";
}

// An empty text counts as no record, since StringOf also returns "" for a failed answer or a
// missing field.
std::optional<std::string> RecordText(int status, const std::string& body) {
    const std::string text = StringOf(Parse(status, body, 200), "text");
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace platform::LeaderboardProtocol
