// SQLite behind the store interface. Every statement is prepared with bound parameters.
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "server/Ranks.h"

namespace server {
namespace {

// Keeps players, game records, best scores and request counts in one SQLite database, reached
// through a single connection. Each public call takes _mutex, fetches cached statements through
// Prepared and runs them through Use, which binds, steps and resets. Submit writes a record, the
// bests it beats and the per-score counts in one Transaction, so board_counts keeps in step with
// bests; BestLocked and RankAround take their ranks from those counts. The schema runs in order on
// every open: foreign_keys holds for one connection only, and the fill of board_counts acts only
// while that table is empty.
const char* const SCHEMA[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "PRAGMA foreign_keys=ON",
    "CREATE TABLE IF NOT EXISTS players(device TEXT PRIMARY KEY, public_id TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, token_hash TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS records(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " id TEXT NOT NULL UNIQUE, device TEXT NOT NULL REFERENCES players(device),"
    " score INTEGER NOT NULL, moves INTEGER NOT NULL, rules_version INTEGER NOT NULL,"
    " bytes BLOB NOT NULL, at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS bests(board TEXT NOT NULL, device TEXT NOT NULL"
    " REFERENCES players(device), score INTEGER NOT NULL, seq INTEGER NOT NULL,"
    " record_id TEXT NOT NULL, PRIMARY KEY(board, device))",
    "CREATE INDEX IF NOT EXISTS bests_order ON bests(board, score DESC, seq)",
    // How many players' bests stand at each score of a board: a rank sums the scores above,
    // a walk over distinct scores rather than over every player.
    "CREATE TABLE IF NOT EXISTS board_counts(board TEXT NOT NULL, score INTEGER NOT NULL,"
    " n INTEGER NOT NULL, PRIMARY KEY(board, score))",
    "INSERT INTO board_counts SELECT board, score, count(*) FROM bests"
    " WHERE NOT EXISTS (SELECT 1 FROM board_counts) GROUP BY board, score",
    "CREATE TABLE IF NOT EXISTS requests(key TEXT PRIMARY KEY, window_start INTEGER NOT NULL,"
    " count INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS requests_window ON requests(window_start)",
};

// One use of a prepared statement: binds in order, steps, and resets when it goes.
class Use final {
public:
    // Expects a statement that is reset and has no bindings, as the previous Use's destructor
    // leaves it. Two live Uses of one statement would disturb each other.
    Use(sqlite3* db, sqlite3_stmt* stmt) : _db(db), _stmt(stmt) {}
    ~Use() {
        // Ends the statement even when its rows were not all fetched, so that the cached statement
        // can be bound and run again.
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Bind(const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the string need not
        // outlive the call. Parameters are numbered from 1, hence the increment before use.
        Check(sqlite3_bind_text(_stmt, ++_index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Use& BindBlob(const std::string& bytes) {
        Check(sqlite3_bind_blob(_stmt, ++_index, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Use& Bind(int64_t value) {
        Check(sqlite3_bind_int64(_stmt, ++_index, value));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        // Anything but a row or a normal end throws, a broken constraint or a lock wait that timed
        // out included.
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(_db));
        }
        return false;
    }
    int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const {
        // Reading as a blob serves text and raw bytes alike and keeps embedded zero bytes. The
        // pointer is fetched before the size, the order SQLite advises; a zero-length value gives
        // a null pointer, which becomes an empty string.
        const auto* text = sqlite3_column_blob(_stmt, column);
        const int size = sqlite3_column_bytes(_stmt, column);
        return text ? std::string(static_cast<const char*>(text), static_cast<size_t>(size))
                    : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(_db));
        }
    }
    sqlite3* _db;
    sqlite3_stmt* _stmt;
    int _index = 0;
};

// Rolls back unless committed.
class Transaction final {
public:
    // IMMEDIATE takes the write lock at the start, so any wait for another process's writer
    // happens here, before anything is read or changed. If it throws, the destructor does not run
    // and no rollback is tried.
    explicit Transaction(sqlite3* db) : _db(db) { Run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!_done) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Run("COMMIT");
        // Set only after COMMIT succeeds: a failed commit throws with _done still false, and the
        // destructor rolls back.
        _done = true;
    }

private:
    void Run(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(_db));
        }
    }
    sqlite3* _db;
    bool _done = false;
};

// Reads columns by position, so each SELECT passed here must begin with these four in this order;
// further columns may follow, as seq does in BestLocked. The rank stays 0 until the caller works
// it out.
BoardEntry EntryFrom(const Use& row) {
    // Columns: score, record_id, public_id, name.
    return BoardEntry{.rank = 0,
                      .player = row.Text(2),
                      .name = row.Text(3),
                      .score = static_cast<int>(row.Int(0)),
                      .recordId = row.Text(1)};
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The message is copied first because closing frees it; a null handle means SQLite could
        // not allocate one, and closing null does nothing.
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    // Several service processes may share one file; a writer waits for another's transaction.
    sqlite3_busy_timeout(_db, 5000);
    try {
        for (const char* sql : SCHEMA) {
            Exec(sql);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here. No statement has been cached yet.
        sqlite3_close(_db);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    // Statements go before the connection: sqlite3_close refuses to close while any of them is
    // unfinalized.
    for (auto& [sql, stmt] : _statements) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(_db);
}

void SqliteStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        // SQLite allocated this message, so it is freed here, after the copy and before the throw.
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

// Looks statements up by their SQL text, so the same text gives the same statement, which stays
// valid until the store is destroyed. A text must therefore not be in use twice at once. A failed
// prepare throws before anything is cached.
sqlite3_stmt* SqliteStore::Prepared(const char* sql) {
    auto found = _statements.find(sql);
    if (found != _statements.end()) {
        return found->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(_db));
    }
    _statements.emplace(sql, stmt);
    return stmt;
}

// ON CONFLICT DO NOTHING names no column, so a device or a public_id already present leaves the
// table unchanged and gives false. The lock is held through sqlite3_changes, which reports on the
// connection's latest write.
bool SqliteStore::CreatePlayer(const Player& player) {
    std::lock_guard lock(_mutex);
    Use use(_db, Prepared("INSERT INTO players(device, public_id, name, token_hash)"
                          " VALUES(?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    use.Bind(player.device).Bind(player.publicId).Bind(player.name).Bind(player.tokenHash);
    use.Step();
    return sqlite3_changes(_db) == 1;
}

std::optional<Player> SqliteStore::FindPlayer(const std::string& device) {
    std::lock_guard lock(_mutex);
    Use use(_db, Prepared("SELECT public_id, name, token_hash FROM players WHERE device = ?"));
    use.Bind(device);
    if (!use.Step()) {
        return std::nullopt;
    }
    // Text returns copies, so the player outlives the reset that follows when use is destroyed.
    return Player{
        .device = device, .publicId = use.Text(0), .name = use.Text(1), .tokenHash = use.Text(2)};
}

bool SqliteStore::RenamePlayer(const std::string& device, const std::string& name) {
    std::lock_guard lock(_mutex);
    Use use(_db, Prepared("UPDATE players SET name = ? WHERE device = ?"));
    use.Bind(name).Bind(device);
    use.Step();
    // SQLite counts matched rows, so renaming to the same name still gives true; false means the
    // device has no player.
    return sqlite3_changes(_db) == 1;
}

// Stores the record first, since its seq settles ties on the boards, then updates each board it
// improves. With a best of 300 and a new score of 450, the bests row is replaced, the count at 300
// drops by one and the count at 450 rises by one. A device with no player breaks the foreign key,
// which throws and undoes everything.
SubmitOutcome SqliteStore::Submit(const Submission& s) {
    std::lock_guard lock(_mutex);
    // Declared before every Use, so the statements are reset before a rollback runs.
    Transaction transaction(_db);
    int64_t seq = 0;
    {
        Use use(_db, Prepared("INSERT INTO records(id, device, score, moves, rules_version,"
                              " bytes, at) VALUES(?, ?, ?, ?, ?, ?, ?)"
                              " ON CONFLICT(id) DO NOTHING RETURNING seq"));
        use.Bind(s.recordId).Bind(s.device).Bind(s.score).Bind(s.moves).Bind(s.rulesVersion);
        use.BindBlob(s.bytes).Bind(s.at);
        if (use.Step()) {
            seq = use.Int(0);
            // Steps on to the end of the statement, so that an error raised there is thrown rather
            // than lost in the reset.
            while (use.Step()) {
            }
        }
    }
    // AUTOINCREMENT hands out seq from 1, so 0 means that the id was already there and nothing was
    // inserted. Returning from here rolls back a transaction that changed nothing.
    if (seq == 0) {
        Use use(_db, Prepared("SELECT device FROM records WHERE id = ?"));
        use.Bind(s.recordId);
        const bool found = use.Step();
        return found && use.Text(0) == s.device ? SubmitOutcome::DUPLICATE : SubmitOutcome::TAKEN;
    }
    for (const std::string& board : s.boards) {
        // Empty means no game on this board yet, which differs from a best of 0.
        std::optional<int64_t> old;
        {
            Use use(_db, Prepared("SELECT score FROM bests WHERE board = ? AND device = ?"));
            use.Bind(board).Bind(s.device);
            if (use.Step()) {
                old = use.Int(0);
            }
        }
        // An equal score also keeps the old row: its lower seq places it ahead among ties.
        if (old && *old >= s.score) {
            continue;  // the player's best stands
        }
        {
            Use use(_db, Prepared("INSERT INTO bests(board, device, score, seq, record_id)"
                                  " VALUES(?, ?, ?, ?, ?) ON CONFLICT(board, device) DO UPDATE"
                                  " SET score = excluded.score, seq = excluded.seq,"
                                  " record_id = excluded.record_id"));
            use.Bind(board).Bind(s.device).Bind(s.score).Bind(seq).Bind(s.recordId);
            use.Step();
        }
        // Takes the player out of the old score's count. A row whose n falls to 0 stays and adds
        // nothing to later sums.
        if (old) {
            Use use(_db,
                    Prepared("UPDATE board_counts SET n = n - 1 WHERE board = ? AND score = ?"));
            use.Bind(board).Bind(*old);
            use.Step();
        }
        Use use(_db, Prepared("INSERT INTO board_counts(board, score, n) VALUES(?, ?, 1)"
                              " ON CONFLICT(board, score) DO UPDATE SET n = n + 1"));
        use.Bind(board).Bind(s.score);
        use.Step();
    }
    transaction.Commit();
    return SubmitOutcome::STORED;
}

// The ORDER BY follows the bests_order index. SQLite reads a negative LIMIT as no limit, so n
// bounds the result only when it is zero or more.
std::vector<BoardEntry> SqliteStore::Top(const std::string& board, int n) {
    std::lock_guard lock(_mutex);
    Use use(_db, Prepared("SELECT b.score, b.record_id, p.public_id, p.name FROM bests b"
                          " JOIN players p ON p.device = b.device WHERE b.board = ?"
                          " ORDER BY b.score DESC, b.seq LIMIT ?"));
    use.Bind(board).Bind(n);
    std::vector<BoardEntry> rows;
    while (use.Step()) {
        rows.push_back(EntryFrom(use));
    }
    // The run starts at the top of the board, so its first row has position 1 and rank 1.
    AssignRanks(rows, 1, 1);
    return rows;
}

// The caller holds _mutex. With one player at 90 and two at 80, the count above 70 is 3. An
// aggregate without GROUP BY gives one row even when nothing matches, and coalesce turns its NULL
// sum into 0.
int64_t SqliteStore::CountAbove(const std::string& board, int score) {
    Use use(_db, Prepared("SELECT coalesce(sum(n), 0) FROM board_counts WHERE board = ?"
                          " AND score > ?"));
    use.Bind(board).Bind(score);
    use.Step();
    return use.Int(0);
}

// The caller holds _mutex. Rank is shared by equal scores, while position is the row's exact
// place: with three players above and one earlier tie, rank is 4 and position 5. Either pointer
// may be null, and a null position saves the tie count.
std::optional<BoardEntry> SqliteStore::BestLocked(const std::string& board,
                                                  const std::string& publicId, int64_t* seq,
                                                  int64_t* position) {
    Use use(_db, Prepared("SELECT b.score, b.record_id, p.public_id, p.name, b.seq FROM bests b"
                          " JOIN players p ON p.device = b.device"
                          " WHERE b.board = ? AND p.public_id = ?"));
    use.Bind(board).Bind(publicId);
    if (!use.Step()) {
        return std::nullopt;
    }
    BoardEntry own = EntryFrom(use);
    const int64_t ownSeq = use.Int(4);
    own.rank = CountAbove(board, own.score) + 1;
    if (seq) {
        *seq = ownSeq;
    }
    if (position) {
        Use ties(_db, Prepared("SELECT count(*) FROM bests WHERE board = ? AND score = ?"
                               " AND seq < ?"));
        ties.Bind(board).Bind(own.score).Bind(ownSeq);
        ties.Step();
        *position = own.rank + ties.Int(0);
    }
    return own;
}

std::optional<BoardEntry> SqliteStore::Best(const std::string& board, const std::string& publicId) {
    std::lock_guard lock(_mutex);
    return BestLocked(board, publicId, nullptr, nullptr);
}

// Finds the player's row, gathers up to k neighbours on each side, then ranks the joined run
// without reading the board from its top.
std::optional<Around> SqliteStore::RankAround(const std::string& board, const std::string& publicId,
                                              int k) {
    std::lock_guard lock(_mutex);
    int64_t seq = 0;
    int64_t position = 0;
    std::optional<BoardEntry> own = BestLocked(board, publicId, &seq, &position);
    if (!own) {
        return std::nullopt;
    }
    // Each side in two index range scans, nearest row first: the equal scores, then the rest.
    auto rows = [&](const char* ties, const char* rest) {
        std::vector<BoardEntry> found;
        {
            Use use(_db, Prepared(ties));
            use.Bind(board).Bind(own->score).Bind(seq).Bind(k);
            while (use.Step()) {
                found.push_back(EntryFrom(use));
            }
        }
        // Ties lie nearest, so other scores fill only what is left: with k of 5 and two ties
        // found, the second query asks for 3.
        if (static_cast<int>(found.size()) < k) {
            Use use(_db, Prepared(rest));
            use.Bind(board).Bind(own->score).Bind(k - static_cast<int64_t>(found.size()));
            while (use.Step()) {
                found.push_back(EntryFrom(use));
            }
        }
        return found;
    };
    std::vector<BoardEntry> above = rows(
        "SELECT b.score, b.record_id, p.public_id, p.name FROM bests b"
        " JOIN players p ON p.device = b.device WHERE b.board = ? AND b.score = ?"
        " AND b.seq < ? ORDER BY b.seq DESC LIMIT ?",
        "SELECT b.score, b.record_id, p.public_id, p.name FROM bests b"
        " JOIN players p ON p.device = b.device WHERE b.board = ? AND b.score > ?"
        " ORDER BY b.score ASC, b.seq DESC LIMIT ?");
    // Fetched nearest first, but the run must read best first, with the farthest row at the front
    // for the rank sum below.
    std::reverse(above.begin(), above.end());
    const std::vector<BoardEntry> below = rows(
        "SELECT b.score, b.record_id, p.public_id, p.name FROM bests b"
        " JOIN players p ON p.device = b.device WHERE b.board = ? AND b.score = ?"
        " AND b.seq > ? ORDER BY b.seq LIMIT ?",
        "SELECT b.score, b.record_id, p.public_id, p.name FROM bests b"
        " JOIN players p ON p.device = b.device WHERE b.board = ? AND b.score < ?"
        " ORDER BY b.score DESC, b.seq LIMIT ?");
    // The first row's rank from the player's own: less the rows scoring above the player's
    // score and at most the first row's.
    int64_t firstRank = own->rank;
    // Take scores 90, 80, 80, 70, 70, 60 with the second 70 as the player and k of 2. The player's
    // rank is 4 and the first row above is the later 80; two players score over 70 and at most 80,
    // so its rank is 4 - 2 = 2. With no rows above, or only ties, the player's own rank holds.
    if (!above.empty() && above.front().score > own->score) {
        Use use(_db, Prepared("SELECT coalesce(sum(n), 0) FROM board_counts WHERE board = ?"
                              " AND score > ? AND score <= ?"));
        use.Bind(board).Bind(own->score).Bind(above.front().score);
        use.Step();
        firstRank = own->rank - use.Int(0);
    }
    Around around{.own = *own, .entries = std::move(above)};
    // Sized from around.entries because above has been moved from. In the example, position 5 less
    // two rows gives 3.
    const int64_t first = position - static_cast<int64_t>(around.entries.size());
    around.entries.push_back(*own);
    around.entries.insert(around.entries.end(), below.begin(), below.end());
    // Continuing the example, the ranks come out as 2, 4, 4, 6: the 60 takes its place in the
    // order, 3 + 3.
    AssignRanks(around.entries, first, firstRank);
    return around;
}

// The name comes from players, not from the record, so a rename shows on games stored earlier.
std::optional<StoredRecord> SqliteStore::Record(const std::string& id) {
    std::lock_guard lock(_mutex);
    Use use(_db, Prepared("SELECT p.public_id, p.name, r.score, r.moves, r.rules_version, r.bytes"
                          " FROM records r JOIN players p ON p.device = r.device WHERE r.id = ?"));
    use.Bind(id);
    if (!use.Step()) {
        return std::nullopt;
    }
    return StoredRecord{.id = id,
                        .player = use.Text(0),
                        .name = use.Text(1),
                        .score = static_cast<int>(use.Int(2)),
                        .moves = static_cast<int>(use.Int(3)),
                        .rulesVersion = static_cast<int>(use.Int(4)),
                        .bytes = use.Text(5)};
}

// Requests in a window starting at 600 return 1, 2, 3; the first at 660 deletes that row and
// returns 1.
int64_t SqliteStore::CountRequest(const std::string& key, int64_t windowStart) {
    std::lock_guard lock(_mutex);
    if (windowStart > _sweptWindow) {
        // The first request of a new window drops the counts of the windows before it.
        Use sweep(_db, Prepared("DELETE FROM requests WHERE window_start < ?"));
        sweep.Bind(windowStart);
        sweep.Step();
        // Set after the delete succeeds, so a failed sweep is tried again by the next call. The
        // mark lives in memory, so each process sweeps for itself, once per new window.
        _sweptWindow = windowStart;
    }
    // Insert and increment are one statement, so processes counting the same key at once lose no
    // request. The ELSE arm restarts the count when the stored row belongs to a different window.
    Use use(_db, Prepared("INSERT INTO requests(key, window_start, count) VALUES(?, ?, 1)"
                          " ON CONFLICT(key) DO UPDATE SET count = CASE WHEN"
                          " requests.window_start = excluded.window_start"
                          " THEN requests.count + 1 ELSE 1 END,"
                          " window_start = excluded.window_start RETURNING count"));
    use.Bind(key).Bind(windowStart);
    int64_t count = 0;
    if (use.Step()) {
        count = use.Int(0);
        // Runs the statement to its end, where its write is committed, so that a failure there
        // throws instead of returning a count.
        while (use.Step()) {
        }
    }
    return count;
}

}  // namespace server
