// The two stores the tests run the same tables against: SQLite on a file in a temporary folder
// and PostgreSQL on a real server, each test in a database of its own.
#pragma once

#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <atomic>
#include <memory>
#include <string>

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"
#include "support/TempDir.h"
#include "tests/server/PostgresServer.h"

namespace servertest {

// One PostgreSQL server for the whole test program, started by the first test that needs it.
inline PostgresServer& SharedPostgres() {
    static PostgresServer server;
    return server;
}

class Backend final {
public:
    explicit Backend(const std::string& kind) : _kind(kind) {
        if (_kind == "postgres") {
            PostgresServer& pg = SharedPostgres();
            if (!pg.Started()) {
                _error = pg.Error();
                return;
            }
            static std::atomic<int> next{0};
            _database = "t" + std::to_string(getpid()) + "_" + std::to_string(next++);
            pqxx::connection admin(pg.Connection("postgres"));
            pqxx::nontransaction t(admin);
            t.exec("CREATE DATABASE " + _database);
        }
    }
    const std::string& Error() const { return _error; }
    // A new store over this backend's one database: a second call stands for a second process.
    std::unique_ptr<server::Store> Open() const {
        if (_kind == "postgres") {
            return std::make_unique<server::PostgresStore>(SharedPostgres().Connection(_database),
                                                           4);
        }
        return std::make_unique<server::SqliteStore>(_folder.File("boards.db"));
    }

private:
    std::string _kind;
    std::string _database;
    std::string _error;
    testsupport::TempDir _folder;
};

inline std::string BackendName(const testing::TestParamInfo<const char*>& info) {
    return info.param;
}

}  // namespace servertest
