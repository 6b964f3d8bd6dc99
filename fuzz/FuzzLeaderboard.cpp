// libFuzzer target for the leaderboard service's input: any text is read as a record (whatever
// is accepted must have exactly that one text and must replay), and any bytes are sent to the
// API as the body, path or query of each route, against a store in memory. Every answer must be
// a JSON object, an error one with its code whenever the status says so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/Record.h"
#include "game/Replay.h"
#include "server/Api.h"
#include "server/ReplayVerifier.h"
#include "server/SqliteStore.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "leaderboard fuzz: %s\n", what);
        std::abort();
    }
}

struct Service {
    server::SqliteStore store{":memory:"};
    server::ReplayVerifier verifier;
    int64_t now = 1'800'000'000;
    // Every request counted against one minute would soon be refused; the clock moves on.
    server::Api api{store, verifier, server::ApiLimits{}, [this] { return now += 61; }};
    std::string device = std::string(31, '0') + "1";
    std::string token;

    Service() {
        const server::ApiResponse joined =
            api.Handle({.method = "POST",
                        .path = "/v1/players",
                        .query = {},
                        .body = "{\"device\":\"" + device + "\",\"name\":\"Fuzz\"}",
                        .authorization = "",
                        .address = "fuzz"});
        token = nlohmann::json::parse(joined.body).at("token").get<std::string>();
    }
};

void CheckAnswer(const server::ApiResponse& response) {
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    Check(body.is_object(), "an answer is not a JSON object");
    if (response.status >= 400) {
        Check(body.contains("error") && body["error"].is_string(), "an error without its code");
    }
}

void Record_(const std::string& text) {
    const RecordParse parse = ParseRecordText(text);
    Check(parse.record.has_value() == parse.error.empty(), "a parse is a record or an error");
    if (parse.record) {
        Check(parse.record->ToText() == text, "an accepted record has another text");
        Replay::Run(*parse.record, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    const std::string input(reinterpret_cast<const char*>(data), size);
    Record_(input);

    const std::string bearer = "Bearer " + service.token;
    const std::string quoted =
        nlohmann::json(input).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const server::ApiRequest requests[] = {
        {"POST", "/v1/players", {}, input, "", "a"},
        {"PUT", "/v1/players/name", {}, input, bearer, "a"},
        {"POST", "/v1/scores", {}, input, bearer, "a"},
        {"POST",
         "/v1/scores",
         {},
         "{\"device\":\"" + service.device + "\",\"record\":" + quoted + "}",
         bearer,
         "a"},
        {"GET", "/v1/" + input, {}, "", "", "a"},
        {"GET", "/v1/boards/all", {{"limit", input}}, "", "", "a"},
        {"GET",
         "/v1/boards/" + input + "/players/0000000000000001",
         {{"around", input}},
         "",
         "",
         "a"},
        {"GET", "/v1/records/" + input, {}, "", "", "a"},
    };
    for (const server::ApiRequest& request : requests) {
        CheckAnswer(service.api.Handle(request));
    }
    return 0;
}
