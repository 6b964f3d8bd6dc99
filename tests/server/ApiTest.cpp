// The API end to end over loopback HTTP, on both stores: first contact and tokens, submitting
// and the boards, the daily board, records to watch, and what a hostile client may try.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "game/Daily.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Identity.h"
#include "server/ReplayVerifier.h"
#include "tests/server/Backends.h"
#include "tests/server/Games.h"

namespace {

using nlohmann::json;

// Each test starts a real server on a thread of its own and talks to it through an HTTP client, so
// requests pass through routing, limits, replay checking and the store. The test owns the clock:
// the API reads the time from a shared atomic, and moving it forward is how days end and rate
// limits lapse. A device must join before it can submit, because the token from joining goes with
// every submission. Start may be called again within a test to swap the limits while the store
// stays.
constexpr int64_t NOON = 1'800'000'000 - 1'800'000'000 % 86400 + 43200;

class ApiTest : public testing::TestWithParam<const char*> {
protected:
    // A backend that cannot be reached fails the test instead of skipping it. The fatal failure
    // keeps the test body from running, while TearDown still does.
    void SetUp() override {
        _backend = std::make_unique<servertest::Backend>(GetParam());
        if (!_backend->Error().empty()) {
            GTEST_FAIL() << "no PostgreSQL server: " << _backend->Error();
        }
        _store = _backend->Open();
        Start(server::ApiLimits{});
    }
    void TearDown() override { Stop(); }

    // Stopping comes first because the old HTTP server holds a reference to the old Api, which is
    // destroyed when _api is assigned.
    void Start(server::ApiLimits limits) {
        Stop();
        _api = std::make_unique<server::Api>(*_store, _verifier, limits,
                                             [this] { return now.load(); });
        _http = std::make_unique<server::HttpServer>(
            *_api, server::HttpOptions{.host = "127.0.0.1",
                                       .port = 0,
                                       .threads = 4,
                                       .queue = 16,
                                       .trustProxy = false,
                                       .log = [this](const std::string& line) {
                                           std::lock_guard lock(_logMutex);
                                           log += line + "\n";
                                       }});
        // Port 0 asks the system for a free port, so the real number is known only after Bind, and
        // the client has to be made after it.
        const int port = _http->Bind();
        ASSERT_GT(port, 0);
        _thread = std::thread([this] { _http->Serve(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    // Does nothing when no server is running, so a test may stop the server itself and TearDown
    // can call this again. The join must come before the reset, since the thread is running inside
    // the server object.
    void Stop() {
        if (_http) {
            _http->Stop();
            _thread.join();
            _http.reset();
        }
    }

    struct Reply {
        int status = 0;
        json body;
        std::string retryAfter;
    };
    // A request that got no answer becomes status -1, which matches no expected code. A body that
    // is not JSON is parsed without throwing and gives a discarded value, for which is_object() is
    // false.
    static Reply Read(const httplib::Result& result) {
        if (!result) {
            return Reply{.status = -1, .body = json(), .retryAfter = ""};
        }
        return Reply{.status = result->status,
                     .body = json::parse(result->body, nullptr, false),
                     .retryAfter = result->get_header_value("Retry-After")};
    }
    Reply Get(const std::string& path) { return Read(client->Get(path.c_str())); }
    // Every method other than PUT goes out as POST; tests that need another one build the request
    // themselves.
    Reply Send(const std::string& method, const std::string& path, const std::string& body,
               const std::string& token = "") {
        httplib::Headers headers;
        // Without a token the Authorization header is left out altogether, not sent blank.
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        if (method == "PUT") {
            return Read(client->Put(path.c_str(), headers, body, "application/json"));
        }
        return Read(client->Post(path.c_str(), headers, body, "application/json"));
    }

    struct Device {
        std::string id;
        std::string player;
        std::string token;
    };
    // Makes a device id of 32 hex digits from n, so 1 ends in d0001 and the same n is always the
    // same device. A second Join with one n in a test would be refused with 409 and fail the check
    // here.
    Device Join(int n, const std::string& name) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", 0xd0000 + n);
        const Reply reply =
            Send("POST", "/v1/players", json{{"device", id}, {"name", name}}.dump());
        EXPECT_EQ(reply.status, 201) << reply.body.dump();
        return Device{.id = id,
                      .player = reply.body.value("player", ""),
                      .token = reply.body.value("token", "")};
    }
    Reply Submit(const Device& device, const std::string& record) {
        return Send("POST", "/v1/scores", json{{"device", device.id}, {"record", record}}.dump(),
                    device.token);
    }
    Reply Submit(const Device& device, const servertest::Played& game) {
        return Submit(device, game.Text());
    }

    // Atomic because the server's threads read it while the test moves it. It starts at midday of
    // day 20833, 2027-01-15 UTC, twelve hours from either midnight.
    std::atomic<int64_t> now{NOON};
    // Appended under _logMutex by the server's threads; a test should stop the server before
    // reading it.
    std::string log;
    std::unique_ptr<httplib::Client> client;

private:
    std::unique_ptr<servertest::Backend> _backend;
    // Opened once in SetUp and kept across Start, so players and boards outlive a change of
    // limits.
    std::unique_ptr<server::Store> _store;
    server::ReplayVerifier _verifier;
    std::unique_ptr<server::Api> _api;
    std::unique_ptr<server::HttpServer> _http;
    std::thread _thread;
    std::mutex _logMutex;
};

TEST_P(ApiTest, AGameSubmittedIsOnTheBoardWithTheRankAroundIt) {
    const Device ana = Join(1, "Ana");
    const Device bo = Join(2, "Bo");
    EXPECT_EQ(ana.token.size(), 64u);
    EXPECT_NE(ana.token, bo.token);

    // The three scores differ, so no tie can blur the ranks below.
    const std::vector<servertest::Played> games = servertest::ThreeScores(1);
    const servertest::Played& low = games[0];
    const servertest::Played& mid = games[1];
    const servertest::Played& high = games[2];
    const Reply first = Submit(ana, mid);
    ASSERT_EQ(first.status, 201) << first.body.dump();
    EXPECT_EQ(first.body["score"], mid.score);
    EXPECT_EQ(first.body["duplicate"], false);
    EXPECT_EQ(first.body["boards"][0], (json{{"board", "all"}, {"rank", 1}, {"best", mid.score}}));
    ASSERT_EQ(Submit(bo, high).status, 201);
    // The lower game is accepted and stored but must not replace Bo's best, which the later checks
    // read as the high score.
    ASSERT_EQ(Submit(bo, low).status, 201);

    const Reply top = Get("/v1/boards/all?limit=5");
    ASSERT_EQ(top.status, 200);
    // Three games by two players give two entries: a board lists a player once.
    ASSERT_EQ(top.body["entries"].size(), 2u);
    EXPECT_EQ(top.body["entries"][0]["name"], "Bo");
    EXPECT_EQ(top.body["entries"][0]["score"], high.score);
    EXPECT_EQ(top.body["entries"][1]["player"], ana.player);
    EXPECT_EQ(top.body["entries"][1]["rank"], 2);

    const Reply around = Get("/v1/boards/all/players/" + ana.player + "?around=3");
    ASSERT_EQ(around.status, 200);
    EXPECT_EQ(around.body["own"]["rank"], 2);
    // Three neighbours were asked for, but the board holds only two players.
    EXPECT_EQ(around.body["entries"].size(), 2u);
    const Reply best = Get("/v1/boards/all/players/" + bo.player + "/best");
    ASSERT_EQ(best.status, 200);
    EXPECT_EQ(best.body["best"]["score"], high.score);

    // The record comes back to be watched, byte for byte.
    const std::string id = top.body["entries"][0]["record"];
    const Reply record = Get("/v1/records/" + id);
    ASSERT_EQ(record.status, 200);
    EXPECT_EQ(record.body["text"], high.Text());
    EXPECT_EQ(record.body["moves"], high.record.Moves.size());
    EXPECT_EQ(record.body["name"], "Bo");

    // The device id itself is never published.
    for (const Reply& reply : {top, around, best, record}) {
        EXPECT_EQ(reply.body.dump().find(ana.id), std::string::npos);
        EXPECT_EQ(reply.body.dump().find(bo.id), std::string::npos);
    }
}

// The answer depends on who sends the copy: the same player gets 200 with the duplicate mark,
// another player gets 409, and neither adds an entry.
TEST_P(ApiTest, TheSameGameSentTwiceCountsOnce) {
    const Device ana = Join(1, "Ana");
    const Device bo = Join(2, "Bo");
    const servertest::Played game = servertest::PlayGame(3);
    ASSERT_EQ(Submit(ana, game).status, 201);
    const Reply again = Submit(ana, game);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["duplicate"], true);
    const Reply copied = Submit(bo, game);
    EXPECT_EQ(copied.status, 409);
    EXPECT_EQ(copied.body["error"], "record_taken");
    EXPECT_EQ(Get("/v1/boards/all").body["entries"].size(), 1u);
}

TEST_P(ApiTest, ADailyGameLandsOnItsDaysBoardWhileTheDayLasts) {
    const Device ana = Join(1, "Ana");
    const int64_t today = Daily::DayNumber(NOON);
    const Reply daily = Get("/v1/daily");
    ASSERT_EQ(daily.status, 200);
    EXPECT_EQ(daily.body["day"], Daily::DayName(today));
    // The seed is compared as decimal text: it is a 64-bit number, and a JSON reader that keeps
    // numbers as doubles is exact only up to 2^53.
    EXPECT_EQ(daily.body["seed"], std::to_string(Daily::Seed(today)));
    const std::string board = daily.body["board"];

    // The daily game, played the same by everyone: the seed is all that makes it the daily.
    const servertest::Played daily1 = servertest::PlayGame(Daily::Seed(today));
    const Reply played = Submit(ana, daily1);
    ASSERT_EQ(played.status, 201);
    // One game counts on two boards, the one for all games and the one for its day.
    EXPECT_EQ(played.body["boards"].size(), 2u);
    EXPECT_EQ(Get("/v1/boards/daily").body["entries"][0]["score"], daily1.score);
    EXPECT_EQ(Get("/v1/boards/" + board).body["entries"].size(), 1u);

    // Yesterday's seed, long after yesterday: the whole board only.
    const Reply late = Submit(ana, servertest::PlayGame(Daily::Seed(today - 1)));
    ASSERT_EQ(late.status, 201);
    EXPECT_EQ(late.body["boards"].size(), 1u);
    EXPECT_TRUE(Get("/v1/boards/daily-" + Daily::DayName(today - 1)).body["entries"].empty());
    // Today's, just after midnight: still today's board.
    now = (today + 1) * 86400 + 60;
    const Device bo = Join(2, "Bo");
    // Style 3 makes the bot try the spaces in another order, so Bo's record is a different game
    // from Ana's on the same seed and is not refused as taken.
    const Reply grace = Submit(bo, servertest::PlayGame(Daily::Seed(today), 3));
    ASSERT_EQ(grace.status, 201);
    // Compared with the board name saved earlier, because /v1/boards/daily follows the clock and
    // the day has changed by now.
    EXPECT_EQ(grace.body["boards"][1]["board"], board);
}

TEST_P(ApiTest, TokensKeepADeviceToItself) {
    const Device ana = Join(1, "Ana");
    const Device bo = Join(2, "Bo");
    // First contact again for the same device hands out no second token.
    const Reply again =
        Send("POST", "/v1/players", json{{"device", ana.id}, {"name", "Mallory"}}.dump());
    EXPECT_EQ(again.status, 409);
    EXPECT_FALSE(again.body.contains("token"));

    const std::string body =
        json{{"device", ana.id}, {"record", servertest::PlayGame(4).Text()}}.dump();
    // Bo's token is the telling case: it is genuine, but it belongs to another device than the one
    // in the body.
    for (const std::string& token :
         {std::string(), bo.token, std::string(64, '0'), std::string("not hex")}) {
        const Reply refused = Send("POST", "/v1/scores", body, token);
        EXPECT_EQ(refused.status, 401) << token;
        EXPECT_EQ(refused.body["error"], "bad_token");
    }
    // The same rename is sent twice and only the token differs, so the 401 can come only from the
    // token.
    const Reply rename = Send("PUT", "/v1/players/name",
                              json{{"device", ana.id}, {"name", "Anna"}}.dump(), bo.token);
    EXPECT_EQ(rename.status, 401);
    EXPECT_EQ(Send("PUT", "/v1/players/name", json{{"device", ana.id}, {"name", "Anna"}}.dump(),
                   ana.token)
                  .status,
              200);
    // The game sent with each refused token was a real one, so an empty board shows that it was
    // turned away before being stored.
    EXPECT_TRUE(Get("/v1/boards/all").body["entries"].empty());
}

// Starts from one real finished game and spoils a copy in a different way each time, so that each
// refusal has a single cause.
TEST_P(ApiTest, RecordsThatCannotCountAreRefusedWithTheirReason) {
    const Device ana = Join(1, "Ana");
    const servertest::Played game = servertest::PlayGame(6);
    Record overlapping = game.record;
    // Both moves name space 1,1, so the second finds it already filled.
    overlapping.Moves = {Move::Place(0, 1, 1), Move::Place(1, 1, 1)};
    Record pastTheEnd = game.record;
    // PlayGame plays until the game is lost, so a further reroll is a move after the end.
    pastTheEnd.Moves.push_back(Move::Reroll());
    Record otherRules = game.record;
    otherRules.RulesVersion = 9;
    Record unfinished = game.record;
    // The first three moves are legal and replay well; what is wrong is only that the game has not
    // ended by then.
    unfinished.Moves.resize(3);
    struct Case {
        std::string record;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {overlapping.ToText(), 422, "does_not_replay"},
        {pastTheEnd.ToText(), 422, "does_not_replay"},
        {otherRules.ToText(), 422, "unknown_rules"},
        {unfinished.ToText(), 422, "not_over"},
        {"not a record!", 400, "bad_record"},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAA", 400, "bad_record"},
        {std::string(Record::MAX_TEXT + 4, 'A'), 413, "record_too_large"},
    };
    // 422 marks a record that can be read but does not count, 400 text that is no record, and 413
    // text over Record::MAX_TEXT, here by four characters.
    for (const Case& c : cases) {
        const Reply reply = Submit(ana, c.record);
        EXPECT_EQ(reply.status, c.status) << c.error;
        EXPECT_EQ(reply.body["error"], c.error) << reply.body.dump();
        EXPECT_TRUE(reply.body["message"].is_string());
    }
    // The record is a JSON number here, which must give the same error as unreadable text and not
    // a failure in the server.
    const Reply notText =
        Send("POST", "/v1/scores", json{{"device", ana.id}, {"record", 5}}.dump(), ana.token);
    EXPECT_EQ(notText.body["error"], "bad_record");
    EXPECT_TRUE(Get("/v1/boards/all").body["entries"].empty());
}

TEST_P(ApiTest, NamesAreCheckedAndTravelAsData) {
    char device[33];
    std::snprintf(device, sizeof device, "%032x", 77);
    // The limits are probed from just outside: 17 letters is one more than the longest name
    // allowed. The last name passes its length, 3, because the string would otherwise end at the
    // zero byte and become the valid name "A".
    for (const std::string& name : std::vector<std::string>{
             "", " Ana", "Ana ", "A  B", "<script>", "Robert'); DROP", "\xc3\xa9l\xc3\xa9na",
             std::string(17, 'a'), std::string("A\0B", 3)}) {
        // The first three arguments are the defaults, given only to reach the error handler, which
        // replaces bytes that are not valid UTF-8 where dump would otherwise throw.
        const Reply reply = Send("POST", "/v1/players",
                                 json{{"device", device}, {"name", name}}.dump(
                                     -1, ' ', false, json::error_handler_t::replace));
        EXPECT_EQ(reply.status, 400) << name;
        EXPECT_EQ(reply.body["error"], "bad_name") << name;
    }
    // One id is too short, one has the right length but no hex digits, and one is a single digit
    // too long.
    for (const std::string& bad :
         std::vector<std::string>{"ABCDEF", std::string(32, 'G'), std::string(33, 'a')}) {
        EXPECT_EQ(Send("POST", "/v1/players", json{{"device", bad}, {"name", "Ana"}}.dump())
                      .body["error"],
                  "bad_device");
    }
    const Device obrien = Join(3, "O'Brien-2 Jr");
    ASSERT_EQ(Submit(obrien, servertest::PlayGame(7)).status, 201);
    // The raw reply is read because parsing would undo any escaping, and the point is that the
    // apostrophe arrives exactly as it was sent.
    const auto raw = client->Get("/v1/boards/all");
    ASSERT_TRUE(raw);
    EXPECT_NE(raw->body.find("\"name\":\"O'Brien-2 Jr\""), std::string::npos);
    EXPECT_EQ(raw->get_header_value("Content-Type"), "application/json");
}

TEST_P(ApiTest, HostileRequestsGetClearJsonErrors) {
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        int status;
    };
    // Some rows show which check comes first: the score without a token gets 401 although its body
    // is incomplete too, and around=999 gets 400 although nobody has joined in this test.
    const std::vector<Case> cases = {
        {"POST", "/v1/players", "not json", 400},
        {"POST", "/v1/players", "[1, 2]", 400},
        {"POST", "/v1/players", std::string(5000, '[') + std::string(5000, ']'), 400},
        {"POST", "/v1/players", "{\"device\": 5, \"name\": [\"Ana\"]}", 400},
        {"POST", "/v1/scores", "{\"device\": 1}", 401},
        {"POST", "/v1/players", std::string(300 * 1024, ' '), 413},
        {"GET", "/v1/boards/all?limit=0", "", 400},
        {"GET", "/v1/boards/all?limit=100000", "", 400},
        {"GET", "/v1/boards/all?limit=-1", "", 400},
        {"GET", "/v1/boards/all/players/0000000000000000?around=999", "", 400},
        {"GET", "/v1/boards/weekly", "", 404},
        {"GET", "/v1/boards/daily-2027-02-30", "", 404},
        {"GET", "/v1/boards/all/players/..%2f..%2fetc", "", 404},
        {"GET", "/v1/records/' OR 1=1 --", "", 404},
        {"GET", "/v1/records/00000000000000000000000000000000", "", 404},
        {"GET", "/v2/anything", "", 404},
        {"DELETE", "/v1/players", "", 405},
    };
    for (const Case& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        request.body = c.body;
        // Sending a hand-built request allows methods such as DELETE and paths that Get and Send
        // would not produce.
        const Reply reply = Read(client->send(request));
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path.substr(0, 40);
        // Even an error must carry a JSON object. The assertion stops the test here because
        // indexing a body of another type by key would throw.
        ASSERT_TRUE(reply.body.is_object()) << c.path.substr(0, 40);
        EXPECT_TRUE(reply.body["error"].is_string()) << c.path.substr(0, 40);
    }
    // An address that asks too often waits for the next minute.
    server::ApiLimits limits;
    limits.perAddress = 5;
    Start(limits);
    // Moves into a fresh minute, so requests already made at the starting time cannot use up the
    // allowance of five.
    now += 60;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get("/v1/daily").status, 200);
    }
    const Reply limited = Get("/v1/daily");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "rate_limited");
    // The header gives the seconds left in the current minute. The clock stands on a full minute
    // here, so the answer is 60 and not 0.
    EXPECT_EQ(limited.retryAfter, std::to_string(60 - now % 60));
    now += 60;
    EXPECT_EQ(Get("/v1/daily").status, 200);
}

// All clients connect from the same loopback address, so every Join counts against one allowance,
// while submissions are counted for each player.
TEST_P(ApiTest, APlayerWhoSubmitsTooOftenWaitsAndNewPlayersAreCountedPerAddress) {
    server::ApiLimits limits;
    limits.submitsPerPlayer = 3;
    limits.newPlayersPerAddress = 2;
    Start(limits);
    const Device ana = Join(1, "Ana");
    Join(2, "Bo");
    char third[33];
    std::snprintf(third, sizeof third, "%032x", 99);
    EXPECT_EQ(Send("POST", "/v1/players", json{{"device", third}, {"name", "Cy"}}.dump()).status,
              429);
    for (int i = 0; i < 3; ++i) {
        // Each seed gives a new game, so the 201 is for a new record and not the 200 of a
        // duplicate.
        EXPECT_EQ(Submit(ana, servertest::PlayGame(10 + i)).status, 201);
    }
    EXPECT_EQ(Submit(ana, servertest::PlayGame(20)).status, 429);
    now += 60;
    // The refused game is sent again a minute later and gets 201, not the 200 of a duplicate,
    // which shows that the refused attempt stored nothing.
    EXPECT_EQ(Submit(ana, servertest::PlayGame(20)).status, 201);
}

TEST_P(ApiTest, TheLogNamesNoAddressNameOrToken) {
    const Device ana = Join(1, "Zebulon");
    ASSERT_EQ(Submit(ana, servertest::PlayGame(8)).status, 201);
    Get("/v1/boards/all/players/" + ana.player);
    // The log is read below without its mutex, so the server must be stopped first and nothing can
    // still be appending.
    Stop();
    // Checks that the log does hold the submission; with an empty log the searches below would
    // pass without proving anything.
    EXPECT_NE(log.find("POST /v1/scores 201"), std::string::npos) << log;
    // The name is an unusual one, so finding it could not be chance. The player id, which appears
    // in board entries, is not on this list.
    for (const std::string& secret :
         {std::string("127.0.0.1"), std::string("Zebulon"), ana.token, ana.id}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

// Runs every TEST_P above once for each store, with the store's name at the end of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, ApiTest, testing::Values("sqlite", "postgres"),
                         servertest::BackendName);

// Needs no server or store. The longest name here has exactly 16 characters, the most that is
// allowed.
TEST(Identity, NamesAndDays) {
    for (const char* good : {"Ana", "O'Brien", "a.b-c_d 9", "X", "Sixteen chars ok"}) {
        EXPECT_TRUE(server::ValidName(good)) << good;
    }
    EXPECT_EQ(Daily::DayName(0), "1970-01-01");
    // 1835395200 is 21243 days of 86400 seconds, the midnight that opens the leap day. 2027 has no
    // such day, so the next line must give no value.
    EXPECT_EQ(Daily::ParseDay("2028-02-29"), Daily::DayNumber(1835395200));
    EXPECT_FALSE(Daily::ParseDay("2027-02-29"));
    // One second before 1970 belongs to day -1. Plain integer division would round -1 / 86400
    // towards zero and give day 0.
    EXPECT_EQ(Daily::DayNumber(-1), -1);
}

}  // namespace
