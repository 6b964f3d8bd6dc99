// The API's routes. Input is checked before anything reaches the store: JSON shape and depth,
// ids, names, sizes, the token, the request counts; a record counts only once the game's rules
// have replayed it.
#include "server/Api.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>
#include <vector>

#include "game/Daily.h"
#include "server/Identity.h"

namespace server {
namespace {

using nlohmann::json;

// Answers the API's requests. Handle counts each request against its address, splits the path,
// picks a route by method and number of parts, and turns an exception into a 503. The handlers
// check their input in order, with the cheaper refusals before the work they guard, then ask the
// store and answer in JSON. State lives in the store, reached by const methods, and time comes
// from the one clock passed in. SubmitScore relies on the verifier: score, seed and stored text
// come from its verdict, not from the client's claims.
constexpr int64_t WINDOW_SECONDS = 60;
// Objects and arrays count alike: {"a":[[[1]]]} has a depth of 4 and passes, one more bracket is
// refused.
constexpr int MAX_JSON_DEPTH = 4;

// Writes the body in compact form, with no indent, and leaves letters beyond ASCII as UTF-8
// instead of escaping them.
ApiResponse Json(int status, const json& body) {
    // Names were checked on the way in, but replace anything that is not UTF-8 rather than throw.
    ApiResponse response;
    response.status = status;
    response.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return response;
}

// The code is the fixed word for programs to test and the message is for people; several messages
// may share one code.
ApiResponse Error(int status, const char* code, const std::string& message) {
    return Json(status, json{{"error", code}, {"message", message}});
}

// Deep nesting is refused before the parser sees it: no request of this API needs more than
// an object in an object.
bool ShallowEnough(const std::string& body) {
    // Brackets inside strings are text and must not count, so the scan keeps track of whether it
    // is in one. It does not check that the JSON is valid; the parser does that afterwards.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in "a\"{" does not end the string and
                // the bracket after it stays uncounted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MAX_JSON_DEPTH) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// The request's JSON object, or the error response in `error`.
std::optional<json> ParseObject(const ApiRequest& request, size_t maxBytes, ApiResponse* error) {
    // Size comes first, so the depth scan and the parser only ever run on a body of bounded
    // length.
    if (request.body.size() > maxBytes) {
        *error = Error(413, "too_large", "The request is larger than this service takes.");
        return std::nullopt;
    }
    if (!ShallowEnough(request.body)) {
        *error = Error(400, "bad_json", "The request's JSON is nested too deeply.");
        return std::nullopt;
    }
    // With exceptions off, bad JSON comes back as a discarded value, so a client's mistake ends as
    // a 400 here and not as the 503 that Handle makes of an exception.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        *error = Error(400, "bad_json", "The request's body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}

// A field that is absent and one of another type, such as a number, give the same empty result, so
// callers need a single check.
std::optional<std::string> StringField(const json& body, const char* name) {
    const auto found = body.find(name);
    if (found == body.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

json EntryJson(const BoardEntry& entry) {
    return json{{"rank", entry.rank},
                {"player", entry.player},
                {"name", entry.name},
                {"score", entry.score},
                {"record", entry.recordId}};
}

// A count from the query: the default when absent, none when not a number in 1..max.
std::optional<int> CountParam(const ApiRequest& request, const char* name, int fallback, int max) {
    const auto found = request.query.find(name);
    if (found == request.query.end()) {
        return fallback;
    }
    const std::string& text = found->second;
    // At most four digits get through, so stoi sees no more than 9999 and can neither overflow nor
    // throw. Signs, spaces and decimals are refused, while leading zeros pass: "0007" is 7.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    // Too large a count is refused, not cut down to max, so the caller learns that it asked for
    // more than it can have.
    if (value < 1 || value > max) {
        return std::nullopt;
    }
    return value;
}

// Cuts the path at its slashes, starting after the first character, which is taken to be one:
// "/v1/boards/all" gives "v1", "boards", "all". A slash at the end adds an empty last part, so
// "/v1/daily/" has three parts and misses the route for two. An empty path gives no parts at all.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end == path.npos ? path.npos : end - start));
        if (end == path.npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// The ids are matched exactly, in lower case only, so a malformed one is answered without asking
// the store.
bool ValidPublicId(const std::string& id) {
    return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == id.npos;
}

bool ValidRecordId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == id.npos;
}

}  // namespace

Api::Api(Store& store, const RecordVerifier& verifier, ApiLimits limits,
         std::function<int64_t()> clock)
    : _store(store), _verifier(verifier), _limits(limits), _clock(std::move(clock)) {}

// Counts the request under this key and returns true when it must be refused, with the 429 already
// in response. Each call counts, so a handler calls it once per limit.
bool Api::Limited(const std::string& key, int64_t limit, ApiResponse* response) const {
    const int64_t now = _clock();
    // Rounds down to the start of the minute, so the requests of one minute share a count. At now
    // = 1000 the window starts at 960.
    const int64_t window = now - now % WINDOW_SECONDS;
    // A count equal to the limit still passes; the first one above it is refused.
    if (_store.CountRequest(key, window) <= limit) {
        return false;
    }
    *response = Error(429, "rate_limited", "Too many requests; try again in a minute.");
    // The seconds until the next window: 960 + 60 - 1000 = 20 in the example. It is at least 1 and
    // at most 60.
    response->retryAfter = window + WINDOW_SECONDS - now;
    return true;
}

ApiResponse Api::Handle(const ApiRequest& request) const {
    try {
        ApiResponse limited;
        // The address is counted under a hash: the store never holds it.
        const std::string address = "a:" + Sha256Hex(request.address).substr(0, 24);
        // Counted before routing, so requests for unknown paths use up the allowance too.
        if (Limited(address, _limits.perAddress, &limited)) {
            return limited;
        }
        const std::vector<std::string> parts = Split(request.path);
        const bool get = request.method == "GET";
        const bool post = request.method == "POST";
        const bool put = request.method == "PUT";
        // At least two parts are needed before parts[1] may be read below.
        if (parts.size() < 2 || parts[0] != "v1") {
            return Error(404, "not_found", "There is nothing at this address.");
        }
        const std::string& what = parts[1];
        if (what == "players" && parts.size() == 2 && post) {
            return CreatePlayer(request, address);
        }
        if (what == "players" && parts.size() == 3 && parts[2] == "name" && put) {
            return Rename(request);
        }
        if (what == "scores" && parts.size() == 2 && post) {
            return SubmitScore(request);
        }
        if (what == "daily" && parts.size() == 2 && get) {
            return Today();
        }
        if (what == "records" && parts.size() == 3 && get) {
            return Record(parts[2]);
        }
        if (what == "boards" && parts.size() >= 3 && get) {
            // A copy, because the short name "daily" is replaced by the dated one. The handlers
            // then only see "all" or "daily-" with a day, and the answer tells the client which
            // day it got.
            std::string board = parts[2];
            const int64_t today = Daily::DayNumber(_clock());
            if (board == "daily") {
                // Comparing the result of rfind from position 0 tests for the prefix, and
                // substr(6) drops the six characters of "daily-" so that only the day is parsed.
                board = "daily-" + Daily::DayName(today);
            } else if (board != "all" &&
                       !(board.rfind("daily-", 0) == 0 && Daily::ParseDay(board.substr(6)))) {
                return Error(404, "no_board", "There is no such board.");
            }
            if (parts.size() == 3) {
                return Board(board, request);
            }
            // A board path has 3 parts for the list, 5 for the ranks around a player and 6 for a
            // player's best. Other lengths fall through to the 404 at the end.
            if (parts.size() == 5 && parts[3] == "players") {
                return PlayerRank(board, parts[4], request);
            }
            if (parts.size() == 6 && parts[3] == "players" && parts[5] == "best") {
                return PlayerBest(board, parts[4]);
            }
        }
        // The 405 is for methods other than GET, POST and PUT on a known first word. One of these
        // three on a route that does not take it gets the 404 below.
        const bool known = what == "players" || what == "scores" || what == "daily" ||
                           what == "records" || what == "boards";
        if (known && !get && !post && !put) {
            return Error(405, "bad_method",
                         "This address does not take " + request.method.substr(0, 16) + ".");
        }
        return Error(404, "not_found", "There is nothing at this address.");
    } catch (const std::exception& e) {
        // A store that throws in the middle of a handler ends up here, so the handlers need no
        // error paths of their own for it.
        ApiResponse response =
            Error(503, "unavailable", "The leaderboard cannot answer now; try again later.");
        // The cause goes into its own field, apart from the body with its general message.
        response.fault = e.what();
        return response;
    }
}

// Makes a player for a device that has none. The address is the hashed key that Handle built,
// never the raw address.
ApiResponse Api::CreatePlayer(const ApiRequest& request, const std::string& address) const {
    ApiResponse error;
    const std::optional<json> body = ParseObject(request, _limits.maxBodyBytes, &error);
    if (!body) {
        return error;
    }
    const std::optional<std::string> device = StringField(*body, "device");
    const std::optional<std::string> name = StringField(*body, "name");
    if (!device || !ValidDevice(*device)) {
        return Error(400, "bad_device", "The device id must be 32 lower-case hex digits.");
    }
    if (!name || !ValidName(*name)) {
        return Error(400, "bad_name",
                     "A name is 1 to 16 letters, digits, spaces or - _ . ' and starts and ends "
                     "with a letter or digit.");
    }
    // Only well-formed first contacts count here: they are the ones that make players.
    if (Limited(address + ":new", _limits.newPlayersPerAddress, &error)) {
        return error;
    }
    // The store gets only the hash; the token itself leaves once, in the 201 below. A client that
    // loses it cannot be told it again from what is stored here.
    const std::string token = NewToken();
    const Player player{.device = *device,
                        .publicId = PublicId(*device),
                        .name = *name,
                        .tokenHash = TokenHash(token)};
    // The store's own answer decides whether the device is free. There is no look-up beforehand,
    // which would leave a gap between the check and the insert.
    if (!_store.CreatePlayer(player)) {
        return Error(409, "device_taken", "This device already has a player.");
    }
    return Json(201, json{{"player", player.publicId}, {"name", player.name}, {"token", token}});
}

// The order of checks shows in the answers: token before name, so a caller without the right token
// gets a 401 even if the name is bad too.
ApiResponse Api::Rename(const ApiRequest& request) const {
    ApiResponse error;
    const std::optional<json> body = ParseObject(request, _limits.maxBodyBytes, &error);
    if (!body) {
        return error;
    }
    const std::optional<std::string> device = StringField(*body, "device");
    const std::optional<std::string> name = StringField(*body, "name");
    const std::optional<std::string> token = BearerToken(request.authorization);
    if (!device || !ValidDevice(*device) || !token) {
        return Error(401, "bad_token", "This request needs the device's id and token.");
    }
    const std::optional<Player> player = _store.FindPlayer(*device);
    // An unknown device and a wrong token get the same answer, so it does not tell which of the
    // two was wrong. The token sent is hashed first because the store holds only hashes.
    if (!player || !SameDigest(player->tokenHash, TokenHash(*token))) {
        return Error(401, "bad_token", "The token is not this device's.");
    }
    if (!name || !ValidName(*name)) {
        return Error(400, "bad_name",
                     "A name is 1 to 16 letters, digits, spaces or - _ . ' and starts and ends "
                     "with a letter or digit.");
    }
    _store.RenamePlayer(*device, *name);
    // The player was read before the change and still holds the old name, so the answer takes the
    // name from the request.
    return Json(200, json{{"player", player->publicId}, {"name", *name}});
}

// The path of a finished game: read the body, check the token, count the request, replay the
// record, store it, then report where the player stands. Replaying comes after the token and the
// count, so only a known player within the limit gets that far.
ApiResponse Api::SubmitScore(const ApiRequest& request) const {
    ApiResponse error;
    // The record is most of the body.
    const size_t maxBody = _limits.maxRecordBytes + 1024;
    // The extra 1024 bytes leave room for the device id and the JSON around the record, but the
    // general limit still holds. With limits of 60000 for a record and 100000 for a body, the
    // request may have 61024 bytes.
    const std::optional<json> body =
        ParseObject(request, std::min(maxBody, _limits.maxBodyBytes), &error);
    if (!body) {
        // ParseObject only knows of a request that is too large; here that means the record, so
        // the code is replaced. Its other errors pass through unchanged.
        if (error.status == 413) {
            return Error(413, "record_too_large", "The record is larger than any real game.");
        }
        return error;
    }
    const std::optional<std::string> device = StringField(*body, "device");
    const std::optional<std::string> token = BearerToken(request.authorization);
    if (!device || !ValidDevice(*device) || !token) {
        return Error(401, "bad_token", "This request needs the device's id and token.");
    }
    const std::optional<Player> player = _store.FindPlayer(*device);
    if (!player || !SameDigest(player->tokenHash, TokenHash(*token))) {
        return Error(401, "bad_token", "The token is not this device's.");
    }
    // Counted per player and only after the token check, so nobody else's requests can use up this
    // player's submissions.
    if (Limited("p:" + *device, _limits.submitsPerPlayer, &error)) {
        return error;
    }
    const std::optional<std::string> text = StringField(*body, "record");
    if (!text) {
        return Error(400, "bad_record", "The request needs the game's record as text.");
    }
    // The body's limit lets a record run somewhat over its own, so the text is measured again by
    // itself.
    if (text->size() > _limits.maxRecordBytes) {
        return Error(413, "record_too_large", "The record is larger than any real game.");
    }
    // Only OK leaves the switch; each other verdict returns its own error, so the code below can
    // rely on a replayed, finished game.
    const Verdict verdict = _verifier.Verify(*text);
    switch (verdict.result) {
        case Verdict::Result::OK:
            break;
        case Verdict::Result::MALFORMED:
            return Error(400, "bad_record", "The record cannot be read: " + verdict.reason);
        case Verdict::Result::UNKNOWN_RULES:
            return Error(422, "unknown_rules",
                         "The record's rules version is not known here: " + verdict.reason);
        case Verdict::Result::ILLEGAL:
            return Error(422, "does_not_replay", "The record does not replay: " + verdict.reason);
        case Verdict::Result::NOT_OVER:
            return Error(422, "not_over", "Only a game that has ended counts: " + verdict.reason);
        case Verdict::Result::TOO_LARGE:
            return Error(413, "record_too_large", "The record is larger than any real game.");
    }
    const int64_t now = _clock();
    // The id and the stored bytes come from the verifier's canonical text, not from the text as
    // sent, so two spellings with the same canonical form get the same id. All games go on the
    // "all" board.
    Submission submission{.recordId = RecordId(verdict.canonical),
                          .device = *device,
                          .score = verdict.score,
                          .moves = verdict.moves,
                          .rulesVersion = verdict.rulesVersion,
                          .boards = {"all"},
                          .bytes = verdict.canonical,
                          .at = now};
    // A daily game counts on its day's board too, while that day lasts (and a little after).
    const int64_t today = Daily::DayNumber(now);
    // The second day is the one it was dailyGraceSeconds ago. Shortly after a change of day that
    // is yesterday, and yesterday's game still counts; otherwise both entries are the same day.
    for (int64_t day : {today, Daily::DayNumber(now - _limits.dailyGraceSeconds)}) {
        if (verdict.seed == Daily::Seed(day)) {
            submission.boards.push_back("daily-" + Daily::DayName(day));
            // Stops at the first match, so a board is not added twice when both entries are the
            // same day.
            break;
        }
    }
    const SubmitOutcome outcome = _store.Submit(submission);
    if (outcome == SubmitOutcome::TAKEN) {
        return Error(409, "record_taken", "Another player sent this game first.");
    }
    json boards = json::array();
    for (const std::string& board : submission.boards) {
        // Read after Submit, so the ranks take in this game. The best may be an older, higher
        // score than the one just sent, and a board without an entry for the player is reported
        // with rank and score 0.
        const std::optional<BoardEntry> best = _store.Best(board, player->publicId);
        boards.push_back(json{
            {"board", board}, {"rank", best ? best->rank : 0}, {"best", best ? best->score : 0}});
    }
    // Sending the same game again is no error: it gets a 200 with "duplicate" set, where a newly
    // stored one gets a 201. A client that missed the first answer can therefore simply repeat the
    // request.
    return Json(outcome == SubmitOutcome::STORED ? 201 : 200,
                json{{"record", submission.recordId},
                     {"score", verdict.score},
                     {"duplicate", outcome == SubmitOutcome::DUPLICATE},
                     {"boards", boards}});
}

// Without a limit in the query it lists 10 entries. An empty board still gives a 200, with an
// empty list.
ApiResponse Api::Board(const std::string& board, const ApiRequest& request) const {
    const std::optional<int> limit = CountParam(request, "limit", 10, _limits.maxTop);
    if (!limit) {
        return Error(400, "bad_limit",
                     "limit must be a number from 1 to " + std::to_string(_limits.maxTop) + ".");
    }
    json rows = json::array();
    for (const BoardEntry& entry : _store.Top(board, *limit)) {
        rows.push_back(EntryJson(entry));
    }
    return Json(200, json{{"board", board}, {"entries", rows}});
}

// Gives the player's own entry and those around it. The count is checked before the id, so a
// request with both wrong gets the 400.
ApiResponse Api::PlayerRank(const std::string& board, const std::string& player,
                            const ApiRequest& request) const {
    const std::optional<int> around = CountParam(request, "around", 5, _limits.maxAround);
    if (!around) {
        return Error(
            400, "bad_around",
            "around must be a number from 1 to " + std::to_string(_limits.maxAround) + ".");
    }
    if (!ValidPublicId(player)) {
        return Error(404, "no_player", "There is no such player.");
    }
    // Nothing found means no game on this board, which is answered apart from a malformed id:
    // "no_score" against "no_player".
    const std::optional<Around> found = _store.RankAround(board, player, *around);
    if (!found) {
        return Error(404, "no_score", "This player has no game on this board.");
    }
    json rows = json::array();
    for (const BoardEntry& entry : found->entries) {
        rows.push_back(EntryJson(entry));
    }
    return Json(200, json{{"board", board}, {"own", EntryJson(found->own)}, {"entries", rows}});
}

// The same checks as PlayerRank but with just the one entry, so there is no count to read.
ApiResponse Api::PlayerBest(const std::string& board, const std::string& player) const {
    if (!ValidPublicId(player)) {
        return Error(404, "no_player", "There is no such player.");
    }
    const std::optional<BoardEntry> best = _store.Best(board, player);
    if (!best) {
        return Error(404, "no_score", "This player has no game on this board.");
    }
    return Json(200, json{{"board", board}, {"best", EntryJson(*best)}});
}

// A malformed id and one that is not stored get the same 404, as for the client there is no such
// record either way.
ApiResponse Api::Record(const std::string& id) const {
    if (!ValidRecordId(id)) {
        return Error(404, "no_record", "There is no such record.");
    }
    const std::optional<StoredRecord> record = _store.Record(id);
    if (!record) {
        return Error(404, "no_record", "There is no such record.");
    }
    // "text" is the canonical record as SubmitScore stored it, which may differ from what the
    // player sent.
    return Json(200, json{{"record", record->id},
                          {"player", record->player},
                          {"name", record->name},
                          {"score", record->score},
                          {"moves", record->moves},
                          {"rulesVersion", record->rulesVersion},
                          {"text", record->bytes}});
}

// The clock is read once, so day, seed and board in one answer belong together even if the day
// changes meanwhile.
ApiResponse Api::Today() const {
    const int64_t day = Daily::DayNumber(_clock());
    return Json(200, json{{"day", Daily::DayName(day)},
                          {"seed", std::to_string(Daily::Seed(day))},
                          {"board", "daily-" + Daily::DayName(day)}});
}

// Method, path and status on one line, such as "GET /v1/daily 200". The query, the body and the
// authorization are left out, and the cuts at 8 and 120 characters bound its length.
std::string Api::LogLine(const ApiRequest& request, const ApiResponse& response) {
    // The route's shape only: ids in the path are the player's public id or a record's.
    std::string path = request.path.substr(0, 120);
    for (char& c : path) {
        // Control characters, such as a line break in the path, and bytes outside ASCII become
        // question marks. This goes byte by byte, so a letter of two UTF-8 bytes leaves two.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            c = '?';
        }
    }
    return request.method.substr(0, 8) + " " + path + " " + std::to_string(response.status);
}

}  // namespace server
