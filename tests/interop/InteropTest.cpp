// The save codec against the runtime's own BinaryFormatter (the C# peer in OzrithPeer.cs): the
// peer still writes the committed fixtures, and it reads every member of what the game writes
// and writes the very same bytes back. Skipped where Mono is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nrbf/SaveText.h"
#include "persistence/SaveCodec.h"
#include "support/TempFolder.h"

namespace {

#if defined(OZRITH_MONO) && defined(OZRITH_INTEROP_PEER)
// Both branches define the same three constants, so the tests compile on each machine and decide
// at run time whether to skip.
constexpr bool HAVE_PEER = true;
constexpr const char* MONO = OZRITH_MONO;
constexpr const char* PEER = OZRITH_INTEROP_PEER;
#else
constexpr bool HAVE_PEER = false;
constexpr const char* MONO = "";
constexpr const char* PEER = "";
#endif

// Inside single quotes the shell takes each character literally except the quote itself, which
// must close the string, appear escaped and reopen it: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the peer and returns its standard output; fails the test when it does not exit cleanly.
std::string RunPeer(const std::vector<std::string>& arguments) {
    std::string command = ShellQuoted(MONO) + " " + ShellQuoted(PEER);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += ShellQuoted(argument);
    }
    // Only standard output comes through the pipe; what the peer prints as errors goes to the
    // test's own error stream.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // Appends by count, not as a C string, so a short last chunk adds no stale bytes from the
        // buffer.
        output.append(buffer.data(), got);
    }
    // Waits for the peer to end and returns its status. It has to follow the read loop: a peer
    // with much to say would block on a full pipe.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// ASSERT_NE needs a void function and leaves only this one, so the caller carries on after a
// failed open.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// Sessions of every shape the format allows the game to write: empty and long lists (null tails
// of each record kind), empty keys in a row and apart, non-ASCII and long keys, colours and
// values outside what the game uses.
std::vector<SessionData> RandomSessions() {
    // The seed is fixed so that a failing session comes up again on the next run.
    std::mt19937 random(20240611);
    // The distribution includes both ends, so the result runs from 0 to n - 1 and n must be at
    // least 1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Two pieces are UTF-8 sequences of two and four bytes, so a key's length in bytes differs
    // from its length in characters.
    const std::array<std::string, 6> pieces = {"a", "-", "7", "\xc3\xa9", "\xf0\x9f\x98\x88", "k"};
    // A .NET list grows its array by doubling from 4, and the unused tail is written as nulls.
    // Size 3 leaves one null, 5 leaves three, 257 leaves 255, the most a one-byte count can hold,
    // and 513 leaves 511, which needs the wider record.
    const std::array<int, 14> sizes = {0, 1, 2, 3, 4, 5, 8, 9, 16, 17, 100, 257, 513, 600};
    std::vector<SessionData> sessions;
    // 28 sessions go through the 14 board sizes twice.
    for (int n = 0; n < 28; ++n) {
        SessionData session;
        session.Score = n % 7 == 0 ? INT32_MAX : below(100000);
        session.Rerolls = n % 9 == 0 ? INT32_MIN : below(5);
        const int boardSize = sizes[static_cast<std::size_t>(n) % sizes.size()];
        for (int i = 0; i < boardSize; ++i) {
            BoardState state;
            // Kind 0 leaves the key empty, 1 makes one like "3-2", 2 joins up to three pieces and
            // 3 up to 149, enough for a length prefix of more than one byte.
            const int keyKind = below(4);
            if (keyKind == 1) {
                state.Key = std::to_string(below(4) + 1) + "-" + std::to_string(below(4) + 1);
            } else if (keyKind >= 2) {
                const int length = keyKind == 3 ? below(150) : below(4);
                for (int c = 0; c < length; ++c) {
                    state.Key += pieces[static_cast<std::size_t>(below(6))];
                }
            }
            state.HasDice = below(2) == 1;
            // Gives -1 to 10, one step beyond the known colours on either side.
            state.DiceColor = static_cast<Enums::DiceColor>(below(12) - 1);
            state.DiceValue = below(20) == 0 ? INT32_MIN : below(10);
            session.State.push_back(state);
        }
        const int deckSize = n % 5 == 4 ? 300 : below(10);
        for (int i = 0; i < deckSize; ++i) {
            session.Unplaced.push_back(
                {below(8) - 1, static_cast<Enums::DiceColor>(below(10)), below(10)});
        }
        sessions.push_back(std::move(session));
    }
    return sessions;
}

TEST(InteropTest, PeerStillWritesTheCommittedFixtures) {
    if (!HAVE_PEER) {
        GTEST_SKIP() << "mcs or mono not installed";
    }
    testsupport::TempFolder folder("nrbf-peer");
    RunPeer({"write", folder.Path().string()});
    const std::vector<savetext::Block> fixtures =
        savetext::ParseBlocks(savetext::ReadText(savetext::FixturePath("expected.txt")));
    // With no blocks the loop below would compare nothing and the test would pass.
    ASSERT_FALSE(fixtures.empty());
    EXPECT_EQ(savetext::ReadText(folder.File("expected.txt")),
              savetext::ReadText(savetext::FixturePath("expected.txt")));
    for (const savetext::Block& fixture : fixtures) {
        SCOPED_TRACE(fixture.File);
        EXPECT_EQ(savetext::ReadBytes(folder.File(fixture.File)),
                  savetext::ReadBytes(savetext::FixturePath(fixture.File)))
            << "regenerate: mono Assembly-CSharp.exe write tests/nrbf/fixtures";
    }
}

TEST(InteropTest, PeerReadsEveryMemberTheGameWroteAndWritesTheSameBytes) {
    if (!HAVE_PEER) {
        GTEST_SKIP() << "mcs or mono not installed";
    }
    testsupport::TempFolder folder("nrbf-game");
    struct Written {
        std::string File;
        std::vector<std::string> Lines;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Written> written;
    // The second and third saves carry opposite flags, so each flag is seen both set and clear,
    // and two neighbours swapped by mistake would show.
    const std::vector<SaveData> saves = {
        SaveData{},
        SaveData{151, true, false, true, false, true},
        SaveData{-7, false, true, false, true, false},
    };
    for (const SaveData& save : saves) {
        // The number is the count of files so far, so the sessions carry on from the saves at
        // session3.
        written.push_back({"save" + std::to_string(written.size()) + ".dat", savetext::Lines(save),
                           EncodeSaveData(save)});
    }
    for (const SessionData& session : RandomSessions()) {
        written.push_back({"session" + std::to_string(written.size()) + ".dat",
                           savetext::Lines(session), EncodeSessionData(session)});
    }
    std::vector<std::string> arguments = {"read"};
    for (const Written& file : written) {
        WriteBytes(folder.File(file.File), file.Bytes);
        // The peer gets the files in the order of the list, because its answers are matched to
        // them by index.
        arguments.push_back(folder.File(file.File));
    }
    const std::vector<savetext::Block> read = savetext::ParseBlocks(RunPeer(arguments));
    // Must stop the test here: with fewer blocks the loop would read past the end.
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i].File);
        EXPECT_EQ(read[i].File, written[i].File);
        EXPECT_EQ(read[i].Lines, written[i].Lines);
        // The peer saves what it read beside the input, with ".peer" added. Equal bytes also catch
        // differences the text lines do not show, such as the records chosen for null tails.
        EXPECT_EQ(savetext::ReadBytes(folder.File(written[i].File + ".peer")), written[i].Bytes)
            << "the formatter writes these values differently";
    }
}

}  // namespace
