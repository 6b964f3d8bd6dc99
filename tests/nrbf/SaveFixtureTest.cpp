// The committed streams the runtime's formatter wrote (tests/interop/OzrithPeer.cs): the game
// reads every member of each as the formatter was given it, and writes the same bytes back for
// every stream shaped as the game shapes its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nrbf/SaveText.h"
#include "persistence/SaveCodec.h"

namespace {

std::vector<savetext::Block> Fixtures() {
    return savetext::ParseBlocks(savetext::ReadText(savetext::FixturePath("expected.txt")));
}

TEST(SaveFixtureTest, GameReadsAndRewritesWhatTheFormatterWrote) {
    const std::vector<savetext::Block> fixtures = Fixtures();
    ASSERT_GE(fixtures.size(), 10u) << "expected.txt is missing or unreadable";
    for (const savetext::Block& fixture : fixtures) {
        SCOPED_TRACE(fixture.File);
        const std::vector<uint8_t> bytes = savetext::ReadBytes(savetext::FixturePath(fixture.File));
        ASSERT_FALSE(bytes.empty());
        std::vector<std::string> lines;
        std::vector<uint8_t> again;
        std::string error;
        if (fixture.Kind == "save") {
            const DecodeResult<SaveData> read = DecodeSaveData(bytes);
            error = read.Error;
            if (read.Ok()) {
                lines = savetext::Lines(*read.Value);
                again = EncodeSaveData(*read.Value);
            }
        } else {
            const DecodeResult<SessionData> read = DecodeSessionData(bytes);
            error = read.Error;
            if (read.Ok()) {
                lines = savetext::Lines(*read.Value);
                again = EncodeSessionData(*read.Value);
            }
        }
        if (fixture.Use == "refused") {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(lines, savetext::AsTheGameReadsIt(fixture.Lines));
        if (fixture.Use == "exact") {
            EXPECT_EQ(again, bytes) << "the game writes other bytes than the formatter";
        }
    }
}

// A null record can be neither shown nor resumed; the refusal says where it is.
TEST(SaveFixtureTest, NullRecordInsideListIsRefusedByPath) {
    const DecodeResult<SessionData> read =
        DecodeSessionData(savetext::ReadBytes(savetext::FixturePath("session_null_item.dat")));
    EXPECT_FALSE(read.Ok());
    EXPECT_EQ(read.Error, "SessionData.Unplaced[1]: is null");
}

// The same bytes from records made by hand, not from a decoded copy: 1153 of them, as the
// formatter writes this session.
TEST(SaveFixtureTest, ShortSessionFromScratchMatchesTheFormatter) {
    SessionData data;
    data.Score = 5;
    data.Rerolls = 1;
    data.State = {{"1-1", true, Enums::DiceColor::RED, 3},
                  {"1-2", false, Enums::DiceColor::NONE, 0}};
    data.Unplaced = {{0, Enums::DiceColor::BLUE, 6}};
    const std::vector<uint8_t> written = EncodeSessionData(data);
    EXPECT_EQ(written.size(), 1153u);
    EXPECT_EQ(written, savetext::ReadBytes(savetext::FixturePath("session_short.dat")));
    EXPECT_EQ(EncodeSaveData(SaveData{}),
              savetext::ReadBytes(savetext::FixturePath("save_default.dat")));
}

}  // namespace
