// PostgreSQL behind the store interface. Statements are prepared on every connection; values
// travel as parameters, never in the SQL text.
#include "server/PostgresStore.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "server/Ranks.h"

namespace server {
namespace {

// Runs at every start, so each statement must do no harm when repeated. The board_counts insert
// fills the table from bests only while it is empty; after that Submit keeps the two in step. In
// bests, seq is the record's sequence number and settles the order of equal scores, the earlier
// one first.
const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS players(device TEXT PRIMARY KEY,"
    " public_id TEXT NOT NULL UNIQUE, name TEXT NOT NULL, token_hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS records(seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " id TEXT NOT NULL UNIQUE, device TEXT NOT NULL REFERENCES players(device),"
    " score INTEGER NOT NULL, moves INTEGER NOT NULL, rules_version INTEGER NOT NULL,"
    " bytes BYTEA NOT NULL, at BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS bests(board TEXT NOT NULL, device TEXT NOT NULL"
    " REFERENCES players(device), score INTEGER NOT NULL, seq BIGINT NOT NULL,"
    " record_id TEXT NOT NULL, PRIMARY KEY(board, device));"
    "CREATE INDEX IF NOT EXISTS bests_order ON bests(board, score DESC, seq);"
    // How many players' bests stand at each score of a board: a rank sums the scores above.
    "CREATE TABLE IF NOT EXISTS board_counts(board TEXT NOT NULL, score INTEGER NOT NULL,"
    " n BIGINT NOT NULL, PRIMARY KEY(board, score));"
    "INSERT INTO board_counts SELECT board, score, count(*) FROM bests"
    " WHERE NOT EXISTS (SELECT 1 FROM board_counts) GROUP BY board, score;"
    "CREATE TABLE IF NOT EXISTS requests(key TEXT PRIMARY KEY, window_start BIGINT NOT NULL,"
    " count BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS requests_window ON requests(window_start);";

// The columns are read by position: EntryFrom takes the first four and RankAround takes seq from
// index 4, so a change of order here must be made there too.
const char* const ENTRY =
    "SELECT b.score, b.record_id, p.public_id, p.name, b.seq FROM bests b"
    " JOIN players p ON p.device = b.device";

// Every board query orders by score descending, then seq ascending. The "above" pair runs that
// order backwards to meet the nearest rows first, and the "below" pair runs it forwards. The
// counts read board_counts, except count_ties, which needs seq and so reads bests.
const std::pair<const char*, std::string> PREPARED[] = {
    {"create_player",
     "INSERT INTO players(device, public_id, name, token_hash) VALUES($1, $2, $3, $4)"
     " ON CONFLICT DO NOTHING"},
    {"find_player", "SELECT public_id, name, token_hash FROM players WHERE device = $1"},
    {"rename_player", "UPDATE players SET name = $1 WHERE device = $2"},
    {"insert_record",
     "INSERT INTO records(id, device, score, moves, rules_version, bytes, at)"
     " VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT(id) DO NOTHING RETURNING seq"},
    {"record_owner", "SELECT device FROM records WHERE id = $1"},
    // One player's submissions one at a time, across processes; other players' go on.
    {"lock_player", "SELECT pg_advisory_xact_lock(hashtextextended($1, 7157))"},
    {"old_best", "SELECT score FROM bests WHERE board = $1 AND device = $2"},
    {"set_best",
     "INSERT INTO bests(board, device, score, seq, record_id) VALUES($1, $2, $3, $4, $5)"
     " ON CONFLICT(board, device) DO UPDATE SET score = excluded.score, seq = excluded.seq,"
     " record_id = excluded.record_id"},
    {"count_down", "UPDATE board_counts SET n = n - 1 WHERE board = $1 AND score = $2"},
    {"count_up",
     "INSERT INTO board_counts(board, score, n) VALUES($1, $2, 1) ON CONFLICT(board, score)"
     " DO UPDATE SET n = board_counts.n + 1"},
    {"top", std::string(ENTRY) + " WHERE b.board = $1 ORDER BY b.score DESC, b.seq LIMIT $2"},
    {"count_above", "SELECT coalesce(sum(n), 0) FROM board_counts WHERE board = $1 AND score > $2"},
    {"count_ties", "SELECT count(*) FROM bests WHERE board = $1 AND score = $2 AND seq < $3"},
    {"best", std::string(ENTRY) + " WHERE b.board = $1 AND p.public_id = $2"},
    {"above_ties", std::string(ENTRY) + " WHERE b.board = $1 AND b.score = $2 AND b.seq < $3"
                                        " ORDER BY b.seq DESC LIMIT $4"},
    {"above_rest", std::string(ENTRY) +
                       " WHERE b.board = $1 AND b.score > $2 ORDER BY b.score ASC, b.seq DESC"
                       " LIMIT $3"},
    {"below_ties", std::string(ENTRY) +
                       " WHERE b.board = $1 AND b.score = $2 AND b.seq > $3 ORDER BY b.seq"
                       " LIMIT $4"},
    {"below_rest", std::string(ENTRY) +
                       " WHERE b.board = $1 AND b.score < $2 ORDER BY b.score DESC, b.seq"
                       " LIMIT $3"},
    {"count_between",
     "SELECT coalesce(sum(n), 0) FROM board_counts WHERE board = $1 AND score > $2"
     " AND score <= $3"},
    {"record",
     "SELECT p.public_id, p.name, r.score, r.moves, r.rules_version, r.bytes FROM records r"
     " JOIN players p ON p.device = r.device WHERE r.id = $1"},
    {"sweep_requests", "DELETE FROM requests WHERE window_start < $1"},
    {"count_request",
     "INSERT INTO requests(key, window_start, count) VALUES($1, $2, 1) ON CONFLICT(key) DO"
     " UPDATE SET count = CASE WHEN requests.window_start = excluded.window_start"
     " THEN requests.count + 1 ELSE 1 END, window_start = excluded.window_start"
     " RETURNING count"},
};

// Each new connection must pass through here, because prepared statements belong to one connection
// and the calls below use them by name.
std::unique_ptr<pqxx::connection> Connect(const std::string& connection) {
    auto c = std::make_unique<pqxx::connection>(connection);
    for (const auto& [name, sql] : PREPARED) {
        c->prepare(name, sql);
    }
    return c;
}

// The rank is left at 0 for the caller to fill in, since it depends on other rows of the board.
BoardEntry EntryFrom(const pqxx::row& row) {
    return BoardEntry{.rank = 0,
                      .player = row[2].as<std::string>(),
                      .name = row[3].as<std::string>(),
                      .score = row[0].as<int>(),
                      .recordId = row[1].as<std::string>()};
}

// Counts players with a strictly higher score, so equal scores share a rank once the caller adds
// 1: for 50, 40, 40, 30 the counts are 0, 1, 1, 3 and the ranks 1, 2, 2, 4. A board with nothing
// above gives 0 through the query's coalesce.
int64_t CountAbove(pqxx::transaction_base& t, const std::string& board, int score) {
    return t.exec_prepared1("count_above", board, score)[0].as<int64_t>();
}

}  // namespace

// The mutex guards idle and sweptWindow; connection does not change after the constructor. A
// connection in use is absent from idle and belongs to its Lease.
struct PostgresStore::Pool final {
    std::string connection;
    std::mutex mutex;
    std::condition_variable free;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
    int64_t sweptWindow = 0;
};

namespace {

// One connection taken from the pool for one call; a connection that broke is made again.
class Lease final {
public:
    // Waits without a time limit until a connection is idle. A call that took a second Lease while
    // holding one could wait on itself, so each method takes just one.
    explicit Lease(PostgresStore::Pool& pool) : _pool(pool) {
        std::unique_lock lock(pool.mutex);
        pool.free.wait(lock, [&] { return !pool.idle.empty(); });
        _connection = std::move(pool.idle.back());
        pool.idle.pop_back();
    }
    // Puts back even a broken or empty pointer, which keeps the pool at its full count; the next
    // holder reconnects. Methods declare the Lease before the transaction, so the transaction is
    // gone before the connection is handed on.
    ~Lease() {
        std::lock_guard lock(_pool.mutex);
        _pool.idle.push_back(std::move(_connection));
        _pool.free.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() {
        // Reconnects only at the start of a call; nothing is retried when a connection breaks
        // midway. If Connect throws, the old pointer stays in place and returns to the pool, to be
        // tried again by a later call.
        if (!_connection || !_connection->is_open()) {
            _connection = Connect(_pool.connection);
        }
        return *_connection;
    }

private:
    PostgresStore::Pool& _pool;
    std::unique_ptr<pqxx::connection> _connection;
};

}  // namespace

PostgresStore::PostgresStore(const std::string& connection, int connections)
    : _pool(std::make_unique<Pool>()) {
    _pool->connection = connection;
    {
        auto first = Connect(connection);
        pqxx::work t(*first);
        // Several processes may start at once over an empty database: one makes the tables.
        t.exec("SELECT pg_advisory_xact_lock(7157001)");
        t.exec(SCHEMA);
        t.commit();
        _pool->idle.push_back(std::move(first));
    }
    // Starts at 1 because the connection that made the tables is already in the pool: 4 asks for
    // three more, and 1 or less leaves just that one.
    for (int i = 1; i < connections; ++i) {
        _pool->idle.push_back(Connect(connection));
    }
}

PostgresStore::~PostgresStore() = default;

// The conflict clause names no column, so a device or a public id that is already taken gives
// false and leaves the stored player as it was.
bool PostgresStore::CreatePlayer(const Player& player) {
    Lease lease(*_pool);
    pqxx::work t(*lease);
    const pqxx::result r = t.exec_prepared("create_player", player.device, player.publicId,
                                           player.name, player.tokenHash);
    t.commit();
    return r.affected_rows() == 1;
}

std::optional<Player> PostgresStore::FindPlayer(const std::string& device) {
    Lease lease(*_pool);
    pqxx::read_transaction t(*lease);
    const pqxx::result r = t.exec_prepared("find_player", device);
    if (r.empty()) {
        return std::nullopt;
    }
    return Player{.device = device,
                  .publicId = r[0][0].as<std::string>(),
                  .name = r[0][1].as<std::string>(),
                  .tokenHash = r[0][2].as<std::string>()};
}

bool PostgresStore::RenamePlayer(const std::string& device, const std::string& name) {
    Lease lease(*_pool);
    pqxx::work t(*lease);
    const pqxx::result r = t.exec_prepared("rename_player", name, device);
    t.commit();
    return r.affected_rows() == 1;
}

// Stores the record and updates the player's bests and the counts in one transaction, so an
// exception on the way leaves none of it. A record id seen before changes no board: it is
// DUPLICATE for the same device and TAKEN otherwise.
SubmitOutcome PostgresStore::Submit(const Submission& s) {
    Lease lease(*_pool);
    pqxx::work t(*lease);
    const pqxx::result inserted =
        t.exec_prepared("insert_record", s.recordId, s.device, s.score, s.moves, s.rulesVersion,
                        pqxx::binarystring(s.bytes), s.at);
    // No row comes back when the id exists. If another transaction is inserting the same id, the
    // insert first waits for it to finish, so the owner query can then see its row.
    if (inserted.empty()) {
        const pqxx::result owner = t.exec_prepared("record_owner", s.recordId);
        t.commit();
        return !owner.empty() && owner[0][0].as<std::string>() == s.device
                   ? SubmitOutcome::DUPLICATE
                   : SubmitOutcome::TAKEN;
    }
    // Refused duplicates may use up sequence numbers too, so seq has gaps; only its order matters.
    const int64_t seq = inserted[0][0].as<int64_t>();
    // Must come before old_best is read. A second submission by the same player waits here until
    // the first commits, and its next statement sees the new best. Without the lock both could
    // read the same old score and count it down twice.
    t.exec_prepared("lock_player", s.device);
    // Boards in order, and in each the lower score's count first, so that two submissions never
    // wait on each other's counts in opposite orders.
    std::vector<std::string> boards = s.boards;
    std::sort(boards.begin(), boards.end());
    for (const std::string& board : boards) {
        const pqxx::result old = t.exec_prepared("old_best", board, s.device);
        const bool had = !old.empty();
        const int oldScore = had ? old[0][0].as<int>() : 0;
        // An equal score does not replace the old one, so the player keeps the earlier seq and the
        // place among ties that goes with it. This also makes a board listed twice harmless, as
        // the second pass finds the score just set.
        if (had && oldScore >= s.score) {
            continue;  // the player's best stands
        }
        t.exec_prepared("set_best", board, s.device, s.score, seq, s.recordId);
        // Moves the player from one count to the other: going from 30 to 50 takes one from the
        // count at 30 and adds one at 50. A first score on the board only adds. A count that falls
        // to 0 keeps its row, which changes no sum.
        if (had) {
            t.exec_prepared("count_down", board, oldScore);
        }
        t.exec_prepared("count_up", board, s.score);
    }
    t.commit();
    return SubmitOutcome::STORED;
}

std::vector<BoardEntry> PostgresStore::Top(const std::string& board, int n) {
    Lease lease(*_pool);
    pqxx::read_transaction t(*lease);
    std::vector<BoardEntry> rows;
    for (const pqxx::row& row : t.exec_prepared("top", board, n)) {
        rows.push_back(EntryFrom(row));
    }
    // The list starts at the top of the board, so its first row has both position 1 and rank 1.
    AssignRanks(rows, 1, 1);
    return rows;
}

std::optional<BoardEntry> PostgresStore::Best(const std::string& board,
                                              const std::string& publicId) {
    Lease lease(*_pool);
    pqxx::read_transaction t(*lease);
    const pqxx::result r = t.exec_prepared("best", board, publicId);
    if (r.empty()) {
        return std::nullopt;
    }
    BoardEntry own = EntryFrom(r[0]);
    own.rank = CountAbove(t, board, own.score) + 1;
    return own;
}

// Finds the player's row, takes up to k rows on each side and ranks the joined list from its first
// row. With 90, 70, 70, 50, the player on the second 70 and k = 2, the list is all four rows. An
// unknown player, or one without a score on this board, gives nullopt.
std::optional<Around> PostgresStore::RankAround(const std::string& board,
                                                const std::string& publicId, int k) {
    Lease lease(*_pool);
    // One snapshot for every query, so that the rows and their ranks agree.
    pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> t(*lease);
    const pqxx::result r = t.exec_prepared("best", board, publicId);
    if (r.empty()) {
        return std::nullopt;
    }
    BoardEntry own = EntryFrom(r[0]);
    const int64_t seq = r[0][4].as<int64_t>();
    own.rank = CountAbove(t, board, own.score) + 1;
    // Rank is shared by ties, while position is the row's own place in the board's order. In the
    // example one score is higher, so the rank is 2; one equal score came earlier, so the position
    // is 3.
    const int64_t position =
        own.rank + t.exec_prepared1("count_ties", board, own.score, seq)[0].as<int64_t>();
    // Each side in two index range scans, nearest row first: the equal scores, then the rest.
    auto rows = [&](const char* ties, const char* rest) {
        std::vector<BoardEntry> found;
        for (const pqxx::row& row : t.exec_prepared(ties, board, own.score, seq, k)) {
            found.push_back(EntryFrom(row));
        }
        // The second scan asks only for what the ties left over. In the example the first finds
        // one 70 above, so one more row is asked for and the 90 comes back.
        if (static_cast<int>(found.size()) < k) {
            const int64_t left = k - static_cast<int64_t>(found.size());
            for (const pqxx::row& row : t.exec_prepared(rest, board, own.score, left)) {
                found.push_back(EntryFrom(row));
            }
        }
        return found;
    };
    std::vector<BoardEntry> above = rows("above_ties", "above_rest");
    // The rows above were read nearest first; the joined list needs the best first.
    std::reverse(above.begin(), above.end());
    const std::vector<BoardEntry> below = rows("below_ties", "below_rest");
    // The first row's rank from the player's own, less the short range of scores between them.
    int64_t firstRank = own.rank;
    // When the first row ties with the player, both have the same rank and nothing is subtracted.
    // Otherwise the scores above the player's, up to and including the first row's, are taken off:
    // in the example that is the single 90, so 2 - 1 = 1.
    if (!above.empty() && above.front().score > own.score) {
        firstRank -= t.exec_prepared1("count_between", board, own.score, above.front().score)[0]
                         .as<int64_t>();
    }
    Around around{.own = own, .entries = std::move(above)};
    // Steps back from the player's position by the rows actually found above, which may be fewer
    // than k near the top: 3 - 2 = 1 in the example. It must be taken before the player's own row
    // joins the list.
    const int64_t first = position - static_cast<int64_t>(around.entries.size());
    around.entries.push_back(own);
    around.entries.insert(around.entries.end(), below.begin(), below.end());
    AssignRanks(around.entries, first, firstRank);
    return around;
}

std::optional<StoredRecord> PostgresStore::Record(const std::string& id) {
    Lease lease(*_pool);
    pqxx::read_transaction t(*lease);
    const pqxx::result r = t.exec_prepared("record", id);
    if (r.empty()) {
        return std::nullopt;
    }
    const pqxx::binarystring bytes(r[0][5]);
    return StoredRecord{.id = id,
                        .player = r[0][0].as<std::string>(),
                        .name = r[0][1].as<std::string>(),
                        .score = r[0][2].as<int>(),
                        .moves = r[0][3].as<int>(),
                        .rulesVersion = r[0][4].as<int>(),
                        .bytes = bytes.str()};
}

// Adds one to the key's count for this window and returns the new count. A row left from a
// different window starts again at 1, so the count is right whether or not old rows have been
// swept.
int64_t PostgresStore::CountRequest(const std::string& key, int64_t windowStart) {
    bool sweep = false;
    {
        std::lock_guard lock(_pool->mutex);
        // The first call of a newer window in this process takes on the sweep, and later calls
        // skip it. Should that call fail, the old rows stay until a later window's sweep, which
        // deletes everything before its own start.
        if (windowStart > _pool->sweptWindow) {
            _pool->sweptWindow = windowStart;
            sweep = true;
        }
    }
    // Taken only after the block above has released the mutex, because the Lease locks the same
    // one and it cannot be locked twice by one thread.
    Lease lease(*_pool);
    pqxx::work t(*lease);
    if (sweep) {
        t.exec_prepared("sweep_requests", windowStart);
    }
    const int64_t count = t.exec_prepared1("count_request", key, windowStart)[0].as<int64_t>();
    t.commit();
    return count;
}

}  // namespace server
