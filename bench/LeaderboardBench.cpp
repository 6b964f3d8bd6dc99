// The leaderboard service's costs, each beside its floor in the same run:
//   1. records verified per second on one core (a median game), beside the same games stored
//      with no replay;
//   2. submit and rank latency (p50, p99) over 1 million stored scores, SQLite and PostgreSQL,
//      beside a bare query of the same index;
//   3. the rank query's cost at 10 000, 100 000 and 1 000 000 scores.
// Usage: ozrith_leaderboard_bench [--quick]  (--quick: 100 000 scores at most)
#include <sqlite3.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/Api.h"
#include "server/Identity.h"
#include "server/PostgresStore.h"
#include "server/ReplayVerifier.h"
#include "server/SqliteStore.h"
#include "support/TempDir.h"
#include "tests/server/Games.h"
#include "tests/server/PostgresServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts to a floating-point count, so fractions of a microsecond survive instead of being cut
// to whole ticks.
double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Spread {
    double p50 = 0;
    double p99 = 0;
};

// Takes its own copy because sorting reorders it. The list must not be empty. With 200 samples the
// picks are index 100 and index 198, the second largest, so one stray slow call does not move the
// p99.
Spread Percentiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return Spread{samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// Runs the calls one after another and times each separately. Storing a sample falls outside the
// timed span. The index passed on lets a call pick fresh input each round, such as another device
// or another score.
Spread Time(int count, const std::function<void(int)>& call) {
    std::vector<double> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        call(i);
        samples.push_back(Micros(Clock::now() - start));
    }
    return Percentiles(samples);
}

// Bot games sorted by length; the middle one is the median game.
std::vector<servertest::Played> Games(int count, uint64_t firstSeed) {
    std::vector<servertest::Played> games;
    for (int i = 0; i < count; ++i) {
        // Each game has its own seed, while the second argument cycles through 0 to 6.
        games.push_back(servertest::PlayGame(firstSeed + i, i % 7));
    }
    // Returned in the order played; a caller that wants them by length sorts them itself, as
    // VerifyRate does.
    return games;
}

// Measures verification alone on one game, then storing a whole set twice, so the gap between the
// two store figures shows what the replay adds.
void VerifyRate() {
    std::vector<servertest::Played> games = Games(301, 1);
    // A copy is sorted, leaving games in seed order for the store passes below. With 301 games the
    // middle is index 150, with 150 on either side.
    std::vector<servertest::Played> sorted = games;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.record.Moves.size() < b.record.Moves.size();
    });
    const servertest::Played& median = sorted[sorted.size() / 2];
    const std::string text = median.Text();
    const server::ReplayVerifier verifier;
    int runs = 0;
    const auto start = Clock::now();
    // The clock is read once per hundred games, so reading it costs next to nothing beside the
    // work. The loop may run past two seconds by up to one batch.
    while (Clock::now() - start < std::chrono::seconds(2)) {
        for (int i = 0; i < 100; ++i) {
            // A failed game leaves the whole function, since a rate over rejected records would
            // mean nothing; the store passes are then not run either.
            if (verifier.Verify(text).result != server::Verdict::Result::OK) {
                std::printf("the median game does not verify\n");
                return;
            }
        }
        runs += 100;
    }
    // Divides by the time really elapsed, not by the nominal two seconds, which accounts for the
    // last batch's overrun.
    const double perSecond = runs / std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "verify: a median game (%zu moves, score %d): %.0f records/s on one core "
        "(goal 5000)\n",
        median.record.Moves.size(), median.score, perSecond);

    // The same games stored, with and without the replay, into a fresh SQLite file each.
    for (const bool replay : {false, true}) {
        // Each pass gets a folder of its own, so the second does not meet the first one's rows.
        // Declared before the store, it is destroyed after it.
        testsupport::TempDir folder;
        server::SqliteStore store(folder.File("bench.db"));
        // The one player who owns every stored game; the device must match the one given to Submit
        // below.
        store.CreatePlayer({.device = std::string(32, 'a'),
                            .publicId = std::string(16, 'a'),
                            .name = "Bench",
                            .tokenHash = std::string(64, 'a')});
        // The texts are made before the clock starts, so turning games into text weighs on neither
        // pass.
        std::vector<std::string> texts;
        for (const auto& g : games) {
            texts.push_back(g.Text());
        }
        const auto begin = Clock::now();
        for (size_t i = 0; i < texts.size(); ++i) {
            server::Verdict v;
            if (replay) {
                v = verifier.Verify(texts[i]);
            } else {
                // The floor fills in the score and text already known from playing; moves keeps
                // its default. Computing the record id and submitting happen in both passes.
                v.score = games[i].score;
                v.canonical = texts[i];
            }
            store.Submit({.recordId = server::RecordId(v.canonical),
                          .device = std::string(32, 'a'),
                          .score = v.score,
                          .moves = v.moves,
                          .rulesVersion = 1,
                          .boards = {"all"},
                          .bytes = v.canonical,
                          .at = 0});
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        std::printf("store %zu games into SQLite %s: %.0f games/s\n", texts.size(),
                    replay ? "with the replay" : "with no replay (floor)", texts.size() / seconds);
    }
}

// Fills the boards with `count` players' bests straight in SQL (players 1..count, scores spread
// over 0..4999), far faster than through the API.
void FillSqlite(const std::string& path, int64_t from, int64_t to) {
    // Uses its own connection and creates no tables, so the store must have been opened on this
    // path first, as Latency does.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Yields from to to, both included. The first row comes without a test, so from must not
    // exceed to. The clause belongs to a single statement, which is why it is put in front of each
    // insert.
    const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
                              " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(to) +
                              ") ";
    // One transaction spares a commit per row. As 7919 shares no factor with 5000, any 5000
    // consecutive players get every score once: player 1 gets 2919, player 2 gets 838. The counts
    // are rebuilt from all bests, because a later fill adds to scores already counted.
    const std::string sql =
        "BEGIN;" + range +
        "INSERT INTO players SELECT printf('%032x', i), printf('%016x', i), 'P' || i, "
        "'aaaa' FROM n;" +
        range +
        "INSERT INTO bests SELECT 'all', printf('%032x', i), (i * 7919) % 5000, i, "
        "printf('%032x', i) FROM n; DELETE FROM board_counts; INSERT INTO board_counts "
        "SELECT board, score, count(*) FROM bests GROUP BY board, score; COMMIT;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("fill failed: %s\n", error);
    }
    sqlite3_close(db);
}

void FillPostgres(const std::string& connection, int64_t from, int64_t to) {
    pqxx::connection c(connection);
    pqxx::work t(c);
    const std::string range =
        "generate_series(" + std::to_string(from) + ", " + std::to_string(to) + ") AS i";
    t.exec(
        "INSERT INTO players SELECT lpad(to_hex(i), 32, '0'), lpad(to_hex(i), 16, '0'), "
        "'P' || i, 'aaaa' FROM " +
        range);
    // The same rows as in SQLite. The bigint cast is needed because i times 7919 passes the 32-bit
    // limit from about player 271 000 on.
    t.exec(
        "INSERT INTO bests SELECT 'all', lpad(to_hex(i), 32, '0'), (i::bigint * 7919) % 5000, "
        "i, lpad(to_hex(i), 32, '0') FROM " +
        range);
    t.exec("DELETE FROM board_counts");
    t.exec(
        "INSERT INTO board_counts SELECT board, score, count(*) FROM bests GROUP BY board, "
        "score");
    t.commit();
    // VACUUM cannot run inside a transaction block, so it waits for the commit and goes through a
    // nontransaction. ANALYZE also refreshes the planner's statistics after the bulk insert.
    pqxx::nontransaction n(c);
    n.exec("VACUUM ANALYZE");
}

// What Latency needs from one database. It calls open first, then fill and bareCount for each
// size, and bareInsert last; both bareInsert callables rely on the connection that bareCount
// opened.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<server::Store>()> open;
    // Adds the players from the first number to the second, both included, to those already there.
    std::function<void(int64_t, int64_t)> fill;
    // The bare query of the rank's index, straight through the database's own client.
    std::function<void(int)> bareCount;
    // A bare insert into the same index (a board of its own, so the boards measured stay as they
    // are).
    std::function<void(int)> bareInsert;
};

// Grows one store through the sizes, timing rank at each, and times submits once at the largest.
// The sizes must ascend, since each fill adds just the missing players.
void Latency(Backend& backend, const std::vector<int64_t>& sizes) {
    std::unique_ptr<server::Store> store = backend.open();
    const server::ReplayVerifier verifier;
    server::ApiLimits limits;
    // All requests come from the single address "b", so the limits are raised far beyond what the
    // run sends.
    limits.perAddress = limits.newPlayersPerAddress = limits.submitsPerPlayer = 1'000'000'000;
    int64_t now = 1'800'000'000;
    const server::Api api(*store, verifier, limits, [&] { return now; });
    int64_t filled = 0;
    // Played before any timing, so the bot's thinking is not measured. Each submit takes the next
    // game.
    const std::vector<servertest::Played> games = Games(400, 1000);
    int nextGame = 0;
    for (const int64_t size : sizes) {
        // With the full sizes this adds players 1 to 10 000, then 10 001 to 100 000, then 100 001
        // to 1 000 000.
        backend.fill(filled + 1, size);
        filled = size;
        // Rank of a player in the middle of the board: the count covers half the index.
        const std::string middle = [&] {
            char id[17];
            std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(size / 2));
            return std::string(id);
        }();
        const int rounds = 200;
        const Spread rank = Time(rounds, [&](int) {
            api.Handle({.method = "GET",
                        .path = "/v1/boards/all/players/" + middle,
                        .query = {},
                        .body = "",
                        .authorization = "",
                        .address = "b"});
        });
        // Thresholds run from 2500 to 2509, about the middle of the 0 to 4999 range, so each count
        // sums roughly half the scores.
        const Spread bare = Time(rounds, [&](int i) { backend.bareCount(2500 + i % 10); });
        std::printf(
            "%s, %lld scores: rank around (API, in process) p50 %.0f us p99 %.0f us; "
            "bare count over the same index p50 %.0f us p99 %.0f us\n",
            backend.name, static_cast<long long>(size), rank.p50, rank.p99, bare.p50, bare.p99);
    }
    // Submits: new players each sending a real game, through the API with its replay.
    std::vector<std::pair<std::string, std::string>> devices;
    for (int i = 0; i < 200; ++i) {
        char device[33];
        // These ids start at 1 879 048 192, far above the filled players' numbers, so no new
        // device meets an existing one. The buffer holds 32 digits and the terminator.
        std::snprintf(device, sizeof device, "%032x", 0x70000000 + i);
        const server::ApiResponse joined =
            api.Handle({.method = "POST",
                        .path = "/v1/players",
                        .query = {},
                        .body = nlohmann::json{{"device", device}, {"name", "B"}}.dump(),
                        .authorization = "",
                        .address = "b"});
        // Joining happens ahead of the timing; the token is kept beside its device for the
        // submit's authorization.
        devices.emplace_back(device, nlohmann::json::parse(joined.body)["token"]);
    }
    // Building the request, with the game's text and the JSON around it, falls inside the timed
    // call. A refused submit is printed and its time still counts.
    const Spread submit = Time(200, [&](int i) {
        const auto& [device, token] = devices[i];
        const server::ApiResponse r = api.Handle(
            {.method = "POST",
             .path = "/v1/scores",
             .query = {},
             .body =
                 nlohmann::json{{"device", device}, {"record", games[nextGame++].Text()}}.dump(),
             .authorization = "Bearer " + token,
             .address = "b"});
        if (r.status != 201) {
            std::printf("submit failed: %s\n", r.body.c_str());
        }
    });
    const Spread bareInsert = Time(200, [&](int i) { backend.bareInsert(i + 1); });
    std::printf(
        "%s, %lld scores: submit (API, replay and store, in process) p50 %.0f us p99 %.0f "
        "us; bare insert into the same index p50 %.0f us p99 %.0f us\n",
        backend.name, static_cast<long long>(filled), submit.p50, submit.p99, bareInsert.p50,
        bareInsert.p99);
}

}  // namespace

int main(int argc, char** argv) {
    // Recognised as the first argument only.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::vector<int64_t> sizes = quick ? std::vector<int64_t>{10'000, 100'000}
                                             : std::vector<int64_t>{10'000, 100'000, 1'000'000};
    VerifyRate();

    testsupport::TempDir folder;
    const std::string path = folder.File("bench.db");
    sqlite3* bare = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* insert = nullptr;
    Backend sqlite{
        "SQLite",
        [&] { return std::make_unique<server::SqliteStore>(path); },
        [&](int64_t from, int64_t to) { FillSqlite(path, from, to); },
        [&](int score) {
            // Opened on the first call because preparing needs the tables, which exist once
            // Latency has opened the store. That setup lands in one sample of 200, which the p99
            // leaves out.
            if (!bare) {
                sqlite3_open(path.c_str(), &bare);
                sqlite3_prepare_v2(
                    bare, "SELECT sum(n) FROM board_counts WHERE board = 'all' AND score > ?", -1,
                    &count, nullptr);
            }
            sqlite3_bind_int(count, 1, score);
            sqlite3_step(count);
            // A stepped statement must be reset before it can be bound again; this also ends its
            // read.
            sqlite3_reset(count);
        },
        [&](int i) {
            // Prepared on the connection the count opened, so a count must have run before.
            if (!insert) {
                sqlite3_prepare_v2(
                    bare,
                    "INSERT INTO bests VALUES('bare', printf('%032x', ?1), ?1 % 5000,"
                    " ?1, printf('%032x', ?1))",
                    -1, &insert, nullptr);
            }
            sqlite3_bind_int(insert, 1, i);
            // With no explicit transaction, each insert commits by itself, and that commit is part
            // of the time.
            sqlite3_step(insert);
            sqlite3_reset(insert);
        },
    };
    Latency(sqlite, sizes);
    // Statements go before their connection, as sqlite3_close refuses while any is left.
    // Finalizing a null one does nothing.
    sqlite3_finalize(count);
    sqlite3_finalize(insert);
    sqlite3_close(bare);

    // A machine without PostgreSQL still ends in success; an installed server that does not start
    // ends in failure.
    if (!servertest::PostgresServer::Available()) {
        std::printf("PostgreSQL: not installed, skipped\n");
        return 0;
    }
    servertest::PostgresServer pg;
    if (!pg.Started()) {
        std::printf("PostgreSQL: %s\n", pg.Error().c_str());
        return 1;
    }
    // Declared after the server object, so the connection closes before that object is destroyed.
    std::unique_ptr<pqxx::connection> pgBare;
    Backend postgres{
        "PostgreSQL",
        [&] { return std::make_unique<server::PostgresStore>(pg.Connection("postgres"), 2); },
        [&](int64_t from, int64_t to) { FillPostgres(pg.Connection("postgres"), from, to); },
        [&](int score) {
            if (!pgBare) {
                pgBare = std::make_unique<pqxx::connection>(pg.Connection("postgres"));
                pgBare->prepare(
                    "count", "SELECT sum(n) FROM board_counts WHERE board = 'all' AND score > $1");
            }
            // Runs the query without a surrounding BEGIN and COMMIT, which would add round trips
            // to the floor.
            pqxx::nontransaction t(*pgBare);
            t.exec_prepared("count", score);
        },
        [&](int i) {
            pgBare->prepare("insert",
                            "INSERT INTO bests VALUES('bare', lpad(to_hex($1::int), 32, '0'),"
                            " $1::int % 5000, $1::int, lpad(to_hex($1::int), 32, '0'))");
            pqxx::work t(*pgBare);
            t.exec_prepared("insert", i);
            // The commit belongs to the timed call, as in the SQLite insert.
            t.commit();
        },
    };
    Latency(postgres, sizes);
    return 0;
}
