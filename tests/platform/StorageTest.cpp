// The data folder's file operations: the atomic replace never leaves a torn or half-written file
// nor writes through a planted link, reads tell a missing file from one that cannot be read and
// never block, appends keep their bound, and damaged files are moved aside without loss.
#include "platform/storage/Storage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace {

namespace Storage = platform::Storage;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void WriteRaw(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Every name in the folder, to prove no temporary file was left behind.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void BindSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
}

class StorageTest : public ::testing::Test {
protected:
    testsupport::TempDir _dir;
};

TEST_F(StorageTest, ReplaceWritesTheWholeFileAndLeavesNothingBesideIt) {
    const std::string path = _dir.File("save.dat");
    Bytes big(200000);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    ASSERT_TRUE(Storage::ReplaceFile(path, big));
    EXPECT_EQ(Storage::ReadFile(path), big);
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("short")));
    EXPECT_EQ(Storage::ReadFile(path), BytesOf("short")) << "no tail of the longer old file";
    ASSERT_TRUE(Storage::ReplaceFile(path, {}));
    EXPECT_EQ(Storage::ReadFile(path), Bytes{});
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"save.dat"});
}

TEST_F(StorageTest, FailedWriteKeepsTheOldFileWhole) {
    const std::string path = _dir.File("session.dat");
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("the old game")));
    for (const size_t cut : {size_t{0}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE(cut);
        Storage::testing::FailNextWriteAfter(cut);
        EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("a new game that never lands")));
        EXPECT_EQ(Storage::ReadFile(path), BytesOf("the old game"));
        EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"session.dat"});
    }
    EXPECT_TRUE(Storage::ReplaceFile(path, BytesOf("next"))) << "the failure is only injected once";
    EXPECT_EQ(Storage::ReadFile(path), BytesOf("next"));
}

// A real full disk, where the test may mount a small one (as root): the old file stays whole,
// nothing is left behind, and the next write after room is made lands.
TEST_F(StorageTest, ARealFullDiskKeepsTheOldFileWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const std::string small = _dir.File("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    }
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::string path = small + "/save.dat";
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("the best score")));
    const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    std::string error;
    EXPECT_FALSE(Storage::ReplaceFile(path, Bytes(8192, 'n'), error));
    EXPECT_EQ(error, "cannot write " + path + ": No space left on device");
    EXPECT_EQ(Storage::ReadFile(path), BytesOf("the best score"));
    EXPECT_EQ(Listing(small), (std::vector<std::string>{"filler", "save.dat"}));
    fs::remove(small + "/filler");
    EXPECT_TRUE(Storage::ReplaceFile(path, Bytes(8192, 'n'), error)) << error;
}

TEST_F(StorageTest, ReplaceIntoAMissingFolderFailsCleanly) {
    const std::string path = _dir.File("gone/save.dat");
    EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("x")));
    EXPECT_FALSE(Storage::FileExists(path));
}

TEST_F(StorageTest, ReadTellsMissingFromUnreadableAndNeverBlocks) {
    using Status = Storage::FileRead::Status;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        Status status;
        const char* reason;  // the start of it
        const char* content = "";
    };
    const std::string outside = _dir.File("outside");
    WriteRaw(outside, "not ours");
    const Case cases[] = {
        {"nothing there", [](const std::string&) {}, Status::MISSING, ""},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink("nowhere", p); },
         Status::MISSING, ""},
        {"a regular file", [](const std::string& p) { WriteRaw(p, "bytes"); }, Status::OK, "",
         "bytes"},
        {"a link to a regular file", [&](const std::string& p) { fs::create_symlink(outside, p); },
         Status::OK, "", "not ours"},
        {"too large", [](const std::string& p) { WriteRaw(p, std::string(101, 'x')); },
         Status::TOO_LARGE, "101 bytes"},
        // Opening a pipe for reading waits for a writer: it must be refused before that.
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         Status::UNREADABLE, "it is a named pipe"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, Status::UNREADABLE,
         "it is a folder"},
        {"a socket", [](const std::string& p) { BindSocket(p); }, Status::UNREADABLE,
         "it is a socket"},
        // Reading /dev/zero never ends.
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         Status::UNREADABLE, "it is a device"},
        {"an I/O error",
         [](const std::string& p) {
             WriteRaw(p, "bytes");
             Storage::testing::FailNextRead(EIO);
         },
         Status::UNREADABLE, "Input/output error"},
        {"no read permission",
         [](const std::string& p) {
             WriteRaw(p, "bytes");
             fs::permissions(p, fs::perms::none);
             if (::geteuid() == 0) {
                 Storage::testing::FailNextRead(EACCES);  // root reads everything
             }
         },
         Status::UNREADABLE, "Permission denied"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = _dir.File("entry" + std::to_string(n++));
        c.plant(path);
        const Storage::FileRead read = Storage::Read(path, 100);
        EXPECT_EQ(read.Result, c.status);
        EXPECT_TRUE(read.Reason.starts_with(c.reason)) << read.Reason;
        EXPECT_EQ(read.Bytes, BytesOf(c.content));
    }
}

TEST_F(StorageTest, ReplaceNeverWritesThroughAPlantedLinkOrFile) {
    const std::string path = _dir.File("session.dat");
    const std::string victim = _dir.File("victim");
    WriteRaw(victim, "precious");
    // Links at the old fixed temporary name and at every name the older numbered scheme would
    // try next: none of them can block or redirect the write.
    fs::create_symlink(victim, path + ".tmp");
    for (int n = 0; n < 1000; ++n) {
        fs::create_symlink(victim,
                           path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    }
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("the game")));
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("the game, later")));
    EXPECT_EQ(Storage::ReadFile(path), BytesOf("the game, later"));
    EXPECT_EQ(Storage::ReadFile(victim), BytesOf("precious"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Listing(_dir.Path()).size(), 1002u + 1u) << "no temporary file of its own is left";
}

// The start-up sweep removes only what the game's own interrupted writes left, in any of the
// forms builds have used, and links themselves rather than what they point at.
TEST_F(StorageTest, TheSweepRemovesOnlyTheGamesOwnTemporaryFiles) {
    const std::string names[] = {"save.dat", "session.dat"};
    const std::vector<std::string_view> game(std::begin(names), std::end(names));
    WriteRaw(_dir.File("victim"), "precious");
    const std::vector<std::string> removed = {"save.dat.tmp", "save.dat.tmp-Ab3xYz",
                                              "session.dat.tmp-123-4", "session.dat.tmp-000000",
                                              "save.dat.tmp-linked"};
    const std::vector<std::string> kept = {"folder.tmp",
                                           "notes.tmp-1-2",
                                           "save.dat",
                                           "save.dat.corrupt",
                                           "save.dat.tmp-toolong",
                                           "save.dat.tmpAbcdef",
                                           "save.dat.tmp-12-",
                                           "other.dat.tmp-Ab3xYz",
                                           "thesis.tmp",
                                           "session.dat.tmp-abcdef.txt",
                                           "victim"};
    for (const std::string& name : removed) {
        if (name == "save.dat.tmp-linked") {
            continue;
        }
        WriteRaw(_dir.File(name), "left");
    }
    fs::create_symlink(_dir.File("victim"), _dir.File("save.dat.tmp-linked"));
    for (const std::string& name : kept) {
        if (name == "folder.tmp") {
            fs::create_directory(_dir.File(name));
        } else if (name != "victim") {
            WriteRaw(_dir.File(name), "the player's");
        }
    }
    fs::create_directory(_dir.File("session.dat.tmp-qwerty"));  // a folder is never removed
    Storage::RemoveStaleTemporaries(_dir.Path(), game);
    std::vector<std::string> expected = kept;
    expected.push_back("session.dat.tmp-qwerty");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(_dir.Path()), expected);
    EXPECT_EQ(Storage::ReadFile(_dir.File("victim")), BytesOf("precious"));
}

TEST_F(StorageTest, TheDefaultDataFolderFollowsTheXdgRulesAndIsNeverTheCurrentOne) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/ozrith/Ozrith"},
        {"/x/data/", "/home/p", "/x/data/ozrith/Ozrith"},
        {nullptr, "/home/p", "/home/p/.local/share/ozrith/Ozrith"},
        {"", "/home/p/", "/home/p/.local/share/ozrith/Ozrith"},
        {"relative/data", "/home/p", "/home/p/.local/share/ozrith/Ozrith"},
        {"", "", std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {"data", "home", std::nullopt},
        {"/", nullptr, "/ozrith/Ozrith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(Storage::DefaultDataFolder(c.xdg, c.home), c.folder);
    }
}

// One copy of the game writes a folder; a second finds it held until the first lets go.
TEST_F(StorageTest, TheFolderLockAdmitsOneCopyAtATime) {
    std::string error;
    ASSERT_EQ(Storage::LockFolder(_dir.Path(), error), Storage::LockResult::LOCKED) << error;
    // A second open of the lock file stands for the other copy: flock tells them apart.
    const int other = ::open(_dir.File(Storage::LOCK_FILE).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    Storage::UnlockFolder();
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Storage::LockFolder(_dir.Path(), error), Storage::LockResult::BUSY);
    EXPECT_EQ(error, "another copy of the game is using " + _dir.Path());
    ::close(other);
    EXPECT_EQ(Storage::LockFolder(_dir.Path(), error), Storage::LockResult::LOCKED);
    Storage::UnlockFolder();
    // A link at the lock's name is never followed.
    fs::remove(_dir.File(Storage::LOCK_FILE));
    fs::create_symlink(_dir.File("elsewhere"), _dir.File(Storage::LOCK_FILE));
    EXPECT_EQ(Storage::LockFolder(_dir.Path(), error), Storage::LockResult::FAILED);
    EXPECT_FALSE(fs::exists(_dir.File("elsewhere")));
}

// A folder whose path leaves no room for a temporary name, or that takes no write, is found out
// before the game relies on it.
TEST_F(StorageTest, CanWriteTriesTheLongestTemporaryName) {
    std::string error;
    EXPECT_TRUE(Storage::CanWrite(_dir.Path(), "leaderboard.dat", error)) << error;
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{}) << "the try leaves nothing";
    const std::string deep = _dir.PathOfLength(PATH_MAX - 20);
    ASSERT_TRUE(Storage::EnsureFolder(deep));
    EXPECT_TRUE(Storage::CanWrite(deep, "a", error)) << error;
    EXPECT_FALSE(Storage::CanWrite(deep, "leaderboard.dat", error));
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    if (::geteuid() != 0) {  // root writes everywhere
        const std::string locked = _dir.File("locked");
        fs::create_directory(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(Storage::CanWrite(locked, "save.dat", error));
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(StorageTest, AFailedSyncOfTheFolderIsAFailedChange) {
    const std::string path = _dir.File("save.dat");
    std::string error;
    Storage::testing::FailNextFolderSync(EIO);
    EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("settings"), error));
    EXPECT_EQ(error, "cannot sync the folder " + _dir.Path() + ": Input/output error");
    Storage::testing::FailNextFolderSync(EIO);
    EXPECT_FALSE(Storage::DeleteFile(path, error));
    EXPECT_TRUE(Storage::ReplaceFile(path, BytesOf("settings"), error));
}

// Another copy owns the folder (read only) or there is none (nothing at all): the files are left
// exactly as they are, and nothing is said for each refusal.
TEST_F(StorageTest, AccessKeepsALaunchThatDoesNotSaveFromChangingAnything) {
    const std::string path = _dir.File("save.dat");
    WriteRaw(path, "the other copy's");
    std::string error;
    for (const Storage::Access access : {Storage::Access::READ_ONLY, Storage::Access::NONE}) {
        Storage::SetAccess(access);
        EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("mine"), error));
        EXPECT_FALSE(Storage::AppendFile(_dir.File("analytics.log"), "{}\n", 100, error));
        EXPECT_FALSE(Storage::DeleteFile(path, error));
        EXPECT_FALSE(Storage::MoveAside(path, ".corrupt"));
        EXPECT_EQ(error, "");
        EXPECT_EQ(Storage::Read(path).Ok(), access == Storage::Access::READ_ONLY);
    }
    Storage::SetAccess(Storage::Access::READ_WRITE);
    EXPECT_EQ(Listing(_dir.Path()), std::vector<std::string>{"save.dat"});
    EXPECT_EQ(Storage::ReadFile(path), BytesOf("the other copy's"));
}

TEST_F(StorageTest, ADeletedDataFolderIsMadeAgainAtTheNextWrite) {
    const std::string folder = _dir.File("data");
    Storage::SetDataPath(folder);
    ASSERT_TRUE(Storage::EnsureFolder(folder));
    fs::remove_all(folder);
    EXPECT_TRUE(Storage::ReplaceFile(Storage::PathInData("/save.dat"), BytesOf("settings")));
    EXPECT_EQ(Storage::ReadFile(folder + "/save.dat"), BytesOf("settings"));
    fs::remove_all(folder);
    std::string error;
    EXPECT_TRUE(Storage::AppendFile(folder + "/analytics.log", "{}\n", 100, error)) << error;
    EXPECT_EQ(Storage::ReadFile(folder + "/analytics.log"), BytesOf("{}\n"));
    // Any other missing folder stays missing.
    EXPECT_FALSE(Storage::ReplaceFile(folder + "/below/save.dat", BytesOf("x")));
    Storage::SetDataPath(".");
}

TEST_F(StorageTest, AppendKeepsItsBoundAndNeverLeavesAPartialLine) {
    const std::string path = _dir.File("analytics.log");
    std::string error;
    const std::string line = std::string(45, 'a') + "\n";
    const std::string last = std::string(19, 'b') + "\n";
    ASSERT_TRUE(Storage::AppendFile(path, line, 100, error));
    ASSERT_TRUE(Storage::AppendFile(path, line, 100, error));
    // The third line would pass the bound: the log rolls over.
    ASSERT_TRUE(Storage::AppendFile(path, last, 100, error));
    EXPECT_EQ(Storage::ReadFile(path), BytesOf(last));
    EXPECT_EQ(Storage::ReadFile(path + ".1"), BytesOf(line + line));
    // A full disk part way through a line: the line is cut back out.
    Storage::testing::FailNextWriteAfter(3);
    EXPECT_FALSE(Storage::AppendFile(path, "{\"event\":1}\n", 100, error));
    EXPECT_EQ(Storage::ReadFile(path), BytesOf(last));
    // The rollover cannot happen (NAME.1 is a folder with something in it): the log starts over
    // rather than grow past its bound.
    fs::remove(path + ".1");
    fs::create_directories(path + ".1/x");
    ASSERT_TRUE(Storage::AppendFile(path, line, 100, error));
    ASSERT_TRUE(Storage::AppendFile(path, line, 100, error));
    EXPECT_EQ(Storage::ReadFile(path), BytesOf(line));
    EXPECT_FALSE(Storage::AppendFile(path, std::string(101, 'c'), 100, error));
    // A link at the log's name is never followed.
    const std::string victim = _dir.File("victim");
    WriteRaw(victim, "precious");
    fs::remove(path);
    fs::create_symlink(victim, path);
    EXPECT_FALSE(Storage::AppendFile(path, "{}\n", 100, error));
    EXPECT_EQ(error, "cannot write " + path + ": it is a link");
    EXPECT_EQ(Storage::ReadFile(victim), BytesOf("precious"));
}

TEST_F(StorageTest, MoveAsideNumbersCopiesAndKeepsOnlyTheNewest) {
    const std::string path = _dir.File("save.dat");
    WriteRaw(path + ".corrupt", "first damage");
    for (int i = 2; i <= 5; ++i) {
        WriteRaw(path, "damage " + std::to_string(i));
        const auto aside = Storage::MoveAside(path, ".corrupt");
        ASSERT_TRUE(aside.has_value());
        EXPECT_EQ(*aside, path + ".corrupt." + std::to_string(i - 1));
        EXPECT_FALSE(Storage::FileExists(path));
    }
    EXPECT_EQ(Listing(_dir.Path()),
              (std::vector<std::string>{"save.dat.corrupt.2", "save.dat.corrupt.3",
                                        "save.dat.corrupt.4"}));
    EXPECT_EQ(Storage::ReadFile(path + ".corrupt.4"), BytesOf("damage 5"));
    EXPECT_FALSE(Storage::MoveAside(path, ".corrupt")) << "nothing left to move";
    // A planted copy at the top of int: numbering on from it neither overflows nor goes negative.
    WriteRaw(path + ".corrupt.2147483647", "planted");
    WriteRaw(path, "damage 6");
    EXPECT_EQ(Storage::MoveAside(path, ".corrupt"), path + ".corrupt.2147483648");
    EXPECT_EQ(Listing(_dir.Path()),
              (std::vector<std::string>{"save.dat.corrupt.2147483647",
                                        "save.dat.corrupt.2147483648", "save.dat.corrupt.4"}));
}

TEST_F(StorageTest, DataPathJoinsNamesWithOneSlash) {
    struct Case {
        std::string folder, name, path;
    };
    const Case cases[] = {
        {"/data/ozrith", "/save.dat", "/data/ozrith/save.dat"},
        {"/data/ozrith/", "/save.dat", "/data/ozrith/save.dat"},
        {"/data/ozrith//", "session.dat", "/data/ozrith/session.dat"},
        {"relative", "/save.dat", "relative/save.dat"},
    };
    const std::string before = Storage::DataPath();
    for (const Case& c : cases) {
        Storage::SetDataPath(c.folder);
        EXPECT_EQ(Storage::PathInData(c.name), c.path);
    }
    Storage::SetDataPath(before);
}

TEST_F(StorageTest, EnsureFolderMakesParentsButNotOverAFile) {
    EXPECT_TRUE(Storage::EnsureFolder(_dir.File("a/b/c")));
    EXPECT_TRUE(fs::is_directory(_dir.File("a/b/c")));
    EXPECT_TRUE(Storage::EnsureFolder(_dir.File("a/b/c"))) << "an existing folder is fine";
    WriteRaw(_dir.File("plain"), "x");
    EXPECT_FALSE(Storage::EnsureFolder(_dir.File("plain")));
    EXPECT_FALSE(Storage::EnsureFolder(_dir.File("plain/below")));
}

TEST_F(StorageTest, DeleteRemovesOnlyFilesAndSyncsTheFolder) {
    const std::string path = _dir.File("session.dat");
    WriteRaw(path, "x");
    const uint64_t syncs = Storage::testing::FolderSyncs();
    EXPECT_TRUE(Storage::DeleteFile(path));
    // Otherwise a power cut right after can bring the file back.
    EXPECT_EQ(Storage::testing::FolderSyncs(), syncs + 1);
    EXPECT_FALSE(Storage::FileExists(path));
    EXPECT_FALSE(Storage::DeleteFile(path));
    fs::create_directory(path);
    EXPECT_FALSE(Storage::DeleteFile(path)) << "an empty folder of that name is no file";
    EXPECT_TRUE(fs::is_directory(path));
}

// The browser copies the folder to its persistent store on this signal: a change that landed and
// is not signalled would be lost with the tab, and a failed one must not overwrite the stored copy.
int g_changes = 0;
void CountChange() {
    ++g_changes;
}

TEST_F(StorageTest, EveryChangeThatLandsIsSignalledOnce) {
    g_changes = 0;
    Storage::SetOnChange(&CountChange);
    const std::string path = _dir.File("session.dat");
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("game")));
    EXPECT_EQ(g_changes, 1);
    Storage::testing::FailNextWriteAfter(2);
    EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("torn")));
    ASSERT_TRUE(Storage::EnsureFolder(_dir.File("a-folder")));
    EXPECT_FALSE(Storage::ReplaceFile(_dir.File("a-folder"), BytesOf("x")));
    EXPECT_EQ(g_changes, 1) << "failed writes change nothing";
    std::string error;
    ASSERT_TRUE(Storage::AppendFile(_dir.File("analytics.log"), "{}\n", 1024, error)) << error;
    Storage::testing::FailNextWriteAfter(1);
    EXPECT_FALSE(Storage::AppendFile(_dir.File("analytics.log"), "{}\n", 1024, error));
    EXPECT_EQ(g_changes, 2);
    ASSERT_TRUE(Storage::MoveAside(path, ".corrupt"));
    EXPECT_EQ(g_changes, 3);
    EXPECT_FALSE(Storage::MoveAside(path, ".corrupt"));
    ASSERT_TRUE(Storage::DeleteFile(path + ".corrupt"));
    EXPECT_FALSE(Storage::DeleteFile(path + ".corrupt"));
    EXPECT_EQ(g_changes, 4);
    Storage::SetOnChange(nullptr);
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("game")));
    EXPECT_EQ(g_changes, 4);
}

}  // namespace
