// The real program stopped from outside: a signal ends a headless run as closing the window does
// (queued saves land, the exit status names the signal), and standard output closed by its reader
// ends it cleanly instead of killing it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "persistence/SaveCodec.h"
#include "platform/storage/Storage.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// One run of the game with its standard output on a pipe.
class Child final {
public:
    // `env` replaces the environment when given; `folder` is the working folder when given.
    explicit Child(const std::vector<std::string>& args, const std::string& errors = "/dev/null",
                   const std::vector<std::string>* env = nullptr, const std::string& folder = "") {
        int out[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        std::string binary = OZRITH_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        std::vector<std::string> envCopies = env != nullptr ? *env : std::vector<std::string>{};
        std::vector<char*> envp;
        for (std::string& e : envCopies) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(),
                                env != nullptr ? envp.data() : environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        _out = out[0];
    }
    ~Child() {
        CloseOutput();
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // The next line of standard output, or nothing at its end or after `seconds` without one.
    std::optional<std::string> Line(int seconds = 300) {
        for (;;) {
            if (const size_t end = _buffer.find('\n'); end != std::string::npos) {
                std::string line = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return line;
            }
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, seconds * 1000) <= 0) {
                return std::nullopt;
            }
            char chunk[4096];
            const ssize_t n = ::read(_out, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            _buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    void CloseOutput() {
        if (_out >= 0) {
            ::close(_out);
            _out = -1;
        }
    }
    void Signal(int signal) { ::kill(_pid, signal); }
    // The raw wait status, once the program has ended (its output reaches its end first).
    int Wait() {
        while (_out >= 0 && Line()) {
        }
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        return status;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
};

// Plays until the game has points, dumps, then idles far longer than any test runs.
const char* kPlayThenIdle =
    "frames 10\ntap button:Play\nuntil PLAY\nautoplay 12\nuntil PLAY\ndump\nframes 10000000\n";

TEST(SignalsTest, ASignalEndsAHeadlessRunWithItsSavesKept) {
    const struct {
        int signal;
        int exit;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        testsupport::TempDir dir;
        std::ofstream(dir.File("play.txt")) << kPlayThenIdle;
        Child child({"--headless", "--seed", "21", "--size", "108x234", "--data-dir",
                     dir.File("data"), "--script", dir.File("play.txt")});
        const auto dump = child.Line();
        ASSERT_TRUE(dump.has_value());
        const int score = nlohmann::json::parse(*dump)["score"].get<int>();
        child.Signal(c.signal);
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit);
        ASSERT_GT(score, 0) << "a game with points is stored";
        const auto bytes = platform::Storage::ReadFile(dir.File("data/session.dat"));
        ASSERT_TRUE(bytes.has_value());
        const auto stored = DecodeSessionData(*bytes);
        ASSERT_TRUE(stored.Ok()) << stored.Error;
        EXPECT_EQ(stored.Value->Score, score);
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("data"))) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
        }
    }
}

// `ozrith --trace ... | head -1`: the reader goes, and the run ends with exit 1, not a kill.
TEST(SignalsTest, AClosedStandardOutputEndsTheRunCleanly) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("play.txt")) << "frames 10\ntap button:Play\nuntil PLAY\nautoplay\n"
                                           "frames 10000000\n";
    Child child({"--headless", "--trace", "--seed", "3", "--size", "108x234", "--data-dir",
                 dir.File("data"), "--script", dir.File("play.txt")});
    ASSERT_TRUE(child.Line().has_value());
    child.CloseOutput();
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Two copies on one folder: the second headless one refuses with its own exit status, and the
// first one's files are left as they are.
TEST(SignalsTest, ASecondCopyOnTheSameFolderRefusesToStart) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("play.txt")) << kPlayThenIdle;
    std::ofstream(dir.File("quick.txt")) << "frames 1\n";
    Child first({"--headless", "--seed", "21", "--size", "108x234", "--data-dir", dir.File("data"),
                 "--script", dir.File("play.txt")});
    ASSERT_TRUE(first.Line().has_value());
    const auto before = platform::Storage::ReadFile(dir.File("data/session.dat"));
    Child second({"--headless", "--size", "108x234", "--data-dir", dir.File("data"), "--script",
                  dir.File("quick.txt")});
    const int status = second.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(platform::Storage::ReadFile(dir.File("data/session.dat")), before);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 143 << 8);
}

// The same in a window: the second copy says so in one line and plays, saving nothing at all.
TEST(SignalsTest, ASecondCopyInAWindowPlaysWithoutSaving) {
    testsupport::TempDir dir;
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data);
    std::ofstream(data + "/save.dat") << "the first copy's";
    const int first = ::open((data + "/" + platform::Storage::LOCK_FILE).c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    Child second({"--autoplay", "--trace", "--seed", "3", "--size", "108x234", "--data-dir", data},
                 dir.File("errors.txt"));
    // Played on until points were scored and more dice were placed after them.
    int shattered = 0;
    while (const auto line = second.Line()) {
        shattered += line->find("\"cue\":\"Shatter\"") != std::string::npos ? 1 : 0;
        if (shattered > 0 && line->find("\"cue\":\"Place\"") != std::string::npos) {
            break;
        }
    }
    ASSERT_GT(shattered, 0);
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(), 143 << 8);
    ::close(first);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ozrith.lock", "save.dat"}));
    EXPECT_EQ(platform::Storage::ReadFile(data + "/save.dat"),
              std::vector<uint8_t>({'t', 'h', 'e', ' ', 'f', 'i', 'r', 's', 't', ' ', 'c', 'o', 'p',
                                    'y', '\'', 's'}));
    std::ifstream errors(dir.File("errors.txt"));
    const std::string text((std::istreambuf_iterator<char>(errors)), {});
    EXPECT_NE(text.find("ozrith: another copy of the game is using " + data +
                        "; this copy plays without saving\n"),
              std::string::npos)
        << text;
}

// No HOME and an empty XDG_DATA_HOME: the window says so once and plays, and nothing at all is
// written, least of all in the folder it was started from.
TEST(SignalsTest, WithoutAUsableHomeAWindowPlaysWithoutSaving) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("cwd"));
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                          "XDG_DATA_HOME="};
    Child game({"--autoplay", "--trace", "--seed", "3", "--size", "108x234"},
               dir.File("errors.txt"), &env, dir.File("cwd"));
    // Until the bot has placed a die (a game in progress that would be stored).
    while (const auto line = game.Line()) {
        if (line->find("\"cue\":\"Place\"") != std::string::npos) {
            break;
        }
    }
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(), 143 << 8);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("cwd")));
    std::ifstream errors(dir.File("errors.txt"));
    const std::string text((std::istreambuf_iterator<char>(errors)), {});
    EXPECT_NE(text.find("ozrith: no data folder: neither XDG_DATA_HOME nor HOME names an absolute "
                        "folder; this copy plays without saving\n"),
              std::string::npos)
        << text;
}

}  // namespace
