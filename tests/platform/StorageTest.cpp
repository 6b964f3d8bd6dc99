// The data folder's file operations: the atomic replace never leaves a torn or half-written file,
// reads refuse what is too large, and a damaged file can be moved aside.
#include "platform/storage/Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

TEST_F(StorageTest, ReplaceIntoAMissingFolderFailsCleanly) {
    const std::string path = _dir.File("gone/save.dat");
    EXPECT_FALSE(Storage::ReplaceFile(path, BytesOf("x")));
    EXPECT_FALSE(Storage::FileExists(path));
}

TEST_F(StorageTest, ReadRefusesTooLargeMissingAndNonFiles) {
    const std::string path = _dir.File("big.dat");
    WriteRaw(path, std::string(101, 'x'));
    EXPECT_FALSE(Storage::ReadFile(path, 100).has_value());
    EXPECT_EQ(Storage::ReadFile(path, 101)->size(), 101u);
    EXPECT_FALSE(Storage::ReadFile(_dir.File("missing.dat")).has_value());
    EXPECT_FALSE(Storage::ReadFile(_dir.Path()).has_value()) << "a folder is no file";
    EXPECT_FALSE(Storage::FileExists(_dir.Path()));
}

TEST_F(StorageTest, MoveAsideReplacesAnOlderDamagedCopy) {
    const std::string path = _dir.File("save.dat");
    WriteRaw(path + ".corrupt", "older damage");
    WriteRaw(path, "newer damage");
    ASSERT_TRUE(Storage::MoveAside(path, ".corrupt"));
    EXPECT_FALSE(Storage::FileExists(path));
    EXPECT_EQ(Storage::ReadFile(path + ".corrupt"), BytesOf("newer damage"));
    EXPECT_FALSE(Storage::MoveAside(path, ".corrupt")) << "nothing left to move";
    EXPECT_EQ(Storage::ReadFile(path + ".corrupt"), BytesOf("newer damage"));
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

TEST_F(StorageTest, DeleteRemovesOnlyWhatExists) {
    const std::string path = _dir.File("session.dat");
    WriteRaw(path, "x");
    EXPECT_TRUE(Storage::DeleteFile(path));
    EXPECT_FALSE(Storage::FileExists(path));
    EXPECT_FALSE(Storage::DeleteFile(path));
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
    EXPECT_FALSE(Storage::ReplaceFile(_dir.File("no/such/folder"), BytesOf("x")));
    EXPECT_EQ(g_changes, 1) << "failed writes change nothing";
    ASSERT_TRUE(Storage::MoveAside(path, ".corrupt"));
    EXPECT_EQ(g_changes, 2);
    EXPECT_FALSE(Storage::MoveAside(path, ".corrupt"));
    ASSERT_TRUE(Storage::DeleteFile(path + ".corrupt"));
    EXPECT_FALSE(Storage::DeleteFile(path + ".corrupt"));
    EXPECT_EQ(g_changes, 3);
    Storage::SetOnChange(nullptr);
    ASSERT_TRUE(Storage::ReplaceFile(path, BytesOf("game")));
    EXPECT_EQ(g_changes, 3);
}

}  // namespace
