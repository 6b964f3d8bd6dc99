// A real PostgreSQL server for the tests: Debian's initdb and pg_ctl on a temporary folder,
// listening only on a unix socket there, stopped and removed at the end. PostgreSQL refuses to
// run as root, so under root the server runs as the unprivileged `nobody`.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace servertest {

class PostgresServer final {
public:
    static constexpr const char* BIN = "/usr/lib/postgresql/15/bin";

    static bool Available() { return std::filesystem::exists(std::string(BIN) + "/initdb"); }

    // Starts the server; Error() says why when it did not.
    PostgresServer() {
        std::random_device rd;
        _folder = std::filesystem::temp_directory_path() / ("ozrith-pg-" + std::to_string(rd()));
        std::filesystem::create_directories(_folder);
        StartWatchdog();
        if (geteuid() == 0 && chown(_folder.c_str(), 65534, 65534) != 0) {
            _error = "cannot hand the folder to nobody";
            return;
        }
        const std::string data = (_folder / "data").string();
        if (Run({std::string(BIN) + "/initdb", "-D", data, "-A", "trust", "-U", "ozrith",
                 "--no-sync", "-E", "UTF8", "--locale=C"}) != 0) {
            _error = "initdb failed";
            return;
        }
        // No TCP at all; the socket lives in the temporary folder. fsync off: test data only.
        const std::string options =
            "-c listen_addresses= -c unix_socket_directories=" + _folder.string() +
            " -c fsync=off -c max_connections=60";
        if (Run({std::string(BIN) + "/pg_ctl", "-D", data, "-o", options, "-l",
                 (_folder / "log").string(), "-w", "-t", "60", "start"}) != 0) {
            _error = "pg_ctl start failed";
            return;
        }
        _started = true;
    }
    ~PostgresServer() {
        // Closing the pipe wakes the watchdog, which stops the server and removes the folder.
        close(_watchdogPipe);
        waitpid(_watchdog, nullptr, 0);
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Started() const { return _started; }
    const std::string& Error() const { return _error; }
    std::string Connection(const std::string& database) const {
        return "host=" + _folder.string() + " user=ozrith dbname=" + database;
    }

private:
    // A child that waits for this process to go, however it goes (a failed assertion, a
    // sanitizer's abort), then stops the server and removes the folder: no server outlives
    // the tests.
    void StartWatchdog() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        std::fflush(nullptr);  // nothing buffered may be written twice
        _watchdog = fork();
        if (_watchdog == 0) {
            close(fds[1]);
            char byte;
            while (read(fds[0], &byte, 1) > 0) {
            }
            if (std::filesystem::exists(_folder / "data" / "postmaster.pid")) {
                Run({std::string(BIN) + "/pg_ctl", "-D", (_folder / "data").string(), "-m",
                     "immediate", "-w", "stop"});
            }
            std::error_code ec;
            std::filesystem::remove_all(_folder, ec);
            _exit(0);
        }
        close(fds[0]);
        _watchdogPipe = fds[1];
    }

    // Runs a program (as nobody under root) and waits for it; its exit status.
    int Run(const std::vector<std::string>& args) {
        std::vector<std::string> full;
        if (geteuid() == 0) {
            full = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : full) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // Quiet: the server's own output goes to its log file.
            if (freopen("/dev/null", "w", stdout) == nullptr) {
                _exit(127);
            }
            if (chdir(_folder.c_str()) != 0) {
                _exit(127);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path _folder;
    pid_t _watchdog = -1;
    int _watchdogPipe = -1;
    std::string _error;
    bool _started = false;
};

}  // namespace servertest
