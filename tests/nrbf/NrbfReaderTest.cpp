// The stream reader on damaged and hostile input: every refusal is a clean error naming the
// fault, never a crash, a hang or an allocation the bytes did not pay for.
#include "platform/nrbf/NrbfReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nrbf/SaveText.h"
#include "persistence/SaveCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little builder for hand-made streams.
struct Stream {
    Bytes Data;

    Stream& Byte(uint8_t value) {
        Data.push_back(value);
        return *this;
    }
    // Writes the four bytes lowest first, the order the format uses. The cast to unsigned makes
    // the shift of a negative value plain: -1 becomes ff ff ff ff, and 99 becomes 63 00 00 00.
    Stream& Int32(int32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            Data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        }
        return *this;
    }
    // The length goes out as one byte, so the text has to stay below 128 bytes: from 128 on, the
    // top bit would tell the reader that another length byte follows.
    Stream& String(const std::string& text) {
        Data.push_back(static_cast<uint8_t>(text.size()));
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    Stream& Header() { return Byte(0x00).Int32(1).Int32(-1).Int32(1).Int32(0); }
    Stream& Library() { return Byte(0x0c).Int32(2).String("Lib"); }
};

Bytes Fixture(const std::string& name) {
    return savetext::ReadBytes(savetext::FixturePath(name));
}

// One change to a good stream. Replacement overwrites the bytes from Offset on, or goes in before
// Offset when Insert is set; Error is a piece of the expected message, not the whole of it.
struct Damage {
    const char* What;
    std::size_t Offset;  // in session_short.dat
    Bytes Replacement;
    bool Insert;
    const char* Error;
};

TEST(NrbfReaderTest, DamagedShortSessionIsRefusedWithReason) {
    const Bytes original = Fixture("session_short.dat");
    // The offsets below fit this exact file. A fixture written anew with another size stops the
    // test here instead of failing case by case for the wrong reason.
    ASSERT_EQ(original.size(), 1153u);
    // Integers are little-endian, so a single 0x63 over the low byte of an id makes it 99. String
    // lengths hold seven bits a byte, low bits first: c8 01 is 72 + 128 = 200, ff 7f is 127 + 127
    // * 128 = 16383, and the five-byte prefix passes 2^31-1. Offset 0x480 is 1152, the last of the
    // 1153 bytes and the end record, so inserts there come just before it. The string with id
    // 0x4d, 77, is well formed and is refused only because nothing refers to it.
    const Damage cases[] = {
        {"not a stream", 0x000, {0x01}, false, "not a binary object stream"},
        {"other version", 0x009, {0x02}, false, "stream version 2.0"},
        {"root not in the stream", 0x001, {0x63}, false, "root object 99 is not in the stream"},
        {"unknown library", 0x012, {0x03}, false, "library id 2 is used before it is defined"},
        {"library twice", 0x05d, {0x0c, 2, 0, 0, 0, 0}, true, "library id 2 is defined twice"},
        {"huge member count", 0x06e, {0xff, 0xff, 0xff, 0x7f}, false, "with 2147483647 members"},
        {"negative member count", 0x06e, {0xff, 0xff, 0xff, 0xff}, false, "with -1 members"},
        {"dangling reference", 0x195, {0x63}, false, "object 99, which the stream never defines"},
        {"end record as a value", 0x194, {0x0b}, false, "record type 0xb where a value belongs"},
        {"duplicate id", 0x259, {0x03}, false, "object id 3 is defined twice"},
        {"id 0", 0x259, {0x00}, false, "an object with id 0"},
        {"unknown record kind", 0x318, {0x08}, false, "record type 0x8 where an object record"},
        {"jagged array", 0x31d, {0x01}, false, "not a single one-dimensional array"},
        {"huge array", 0x322, {0xff, 0xff, 0xff, 0x7f}, false, "of length 2147483647"},
        {"cycle", 0x337, {0x03}, false, "cycle through object 3"},
        {"null run too long", 0x341, {0x03}, false, "a run of 3 nulls with 2 places left"},
        {"empty null run", 0x341, {0x00}, false, "a run of 0 nulls"},
        {"null run as a member", 0x3c6, {0x0d}, false, "a run of nulls outside an array"},
        {"string past the end", 0x3c1, {0xc8, 0x01}, false, "a string of 200 bytes with only"},
        {"string above the cap", 0x3c1, {0xff, 0x7f}, false, "16383 bytes, above the limit"},
        {"length prefix too big", 0x3c1, {0xff, 0xff, 0xff, 0xff, 0x7f}, false, "above 2^31-1"},
        {"object member", 0x3e7, {0x02}, false, "member type 2"},
        {"double member", 0x3e8, {0x06}, false, "primitive type 6"},
        {"layout never carried", 0x3fa, {0x08}, false, "takes its layout from id 8"},
        {"garbage before the end", 0x480, {0xff}, true, "record type 0xff where an object record"},
        {"unreachable object",
         0x480,
         {0x06, 0x4d, 0, 0, 0, 2, 'z', 'z'},
         true,
         "object 77 is not reachable from the root"},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.What);
        Bytes bytes = original;
        if (damage.Insert) {
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(damage.Offset),
                         damage.Replacement.begin(), damage.Replacement.end());
        } else {
            std::copy(damage.Replacement.begin(), damage.Replacement.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(damage.Offset));
        }
        const platform::nrbf::ReadResult result = platform::nrbf::ReadStream(bytes);
        // The message has to match, not just the refusal: damage caught by some unrelated check
        // would prove nothing about this one. An empty Error fails too, because none of the
        // expected pieces is empty.
        EXPECT_NE(result.Error.find(damage.Error), std::string::npos) << result.Error;
    }
}

// Other writers may choose other records for the same content.
TEST(NrbfReaderTest, EquivalentRecordsReadTheSame) {
    struct Edit {
        const char* What;
        std::size_t Offset;  // in session_short.dat
        std::size_t Remove;
        Bytes Insert;
    };
    const Bytes library = {0x0c, 0x63, 0, 0, 0, 1, 'X'};
    // At 0x340 stands a two-byte run record, 0x0d with count 2, for the two spare slots of a list.
    // Its replacements also fill exactly two: 0a 0a, one 0x0e record with a four-byte count of 2,
    // or a run of 1 in each form.
    const Edit cases[] = {
        {"library before a member value", 0x194, 0, library},
        {"library before an array element", 0x336, 0, library},
        {"library before the end record", 0x480, 0, library},
        {"single nulls for a run", 0x340, 2, {0x0a, 0x0a}},
        {"long run record for a short run", 0x340, 2, {0x0e, 2, 0, 0, 0}},
        {"runs of one", 0x340, 2, {0x0d, 1, 0x0e, 1, 0, 0, 0}},
    };
    const Bytes original = Fixture("session_short.dat");
    const DecodeResult<SessionData> expected = DecodeSessionData(original);
    ASSERT_TRUE(expected.Ok());
    for (const Edit& edit : cases) {
        SCOPED_TRACE(edit.What);
        Bytes bytes = original;
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(edit.Offset);
        // The erase makes the iterator at unusable, so the insertion starts from the one erase
        // returns, which points just past the removed bytes.
        bytes.insert(bytes.erase(at, at + static_cast<std::ptrdiff_t>(edit.Remove)),
                     edit.Insert.begin(), edit.Insert.end());
        const DecodeResult<SessionData> read = DecodeSessionData(bytes);
        ASSERT_TRUE(read.Ok()) << read.Error;
        EXPECT_EQ(*read.Value, *expected.Value);
    }
}

TEST(NrbfReaderTest, EveryTruncationOfEveryFixtureIsRefused) {
    for (const char* name : {"save_changed.dat", "session_full.dat", "session_spare_capacity.dat",
                             "session_shared.dat", "session_odd_keys.dat"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = Fixture(name);
        // The whole file has to be accepted first; otherwise the refusals below could come from a
        // bad fixture and not from the cut.
        ASSERT_TRUE(platform::nrbf::ReadStream(bytes).Ok());
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const auto result = platform::nrbf::ReadStream({bytes.data(), length});
            ASSERT_FALSE(result.Ok()) << "accepted the first " << length << " bytes";
        }
    }
}

// A file rewritten in place may keep the tail of an older, longer stream.
TEST(NrbfReaderTest, BytesAfterTheEndRecordAreNotRead) {
    Bytes bytes = Fixture("session_short.dat");
    const std::size_t length = bytes.size();
    bytes.insert(bytes.end(), {0xff, 0x00, 0x07, 0x09, 0x63});
    const platform::nrbf::ReadResult result = platform::nrbf::ReadStream(bytes);
    ASSERT_TRUE(result.Ok()) << result.Error;
    // Length counts the bytes up to and including the end record, so it stays at the size before
    // the tail was added.
    EXPECT_EQ(result.Length, length);
}

TEST(NrbfReaderTest, MemberNamedTwiceIsRefused) {
    Bytes bytes = Fixture("save_default.dat");
    const std::string music = "MusicMuted";
    // Both names have ten letters, so the length byte in front still holds and the duplicate name
    // is what the reader meets.
    std::copy(music.begin(), music.end(), bytes.begin() + 0x7a);  // over "SoundMuted"
    EXPECT_NE(platform::nrbf::ReadStream(bytes).Error.find("names member MusicMuted twice"),
              std::string::npos);
}

// Inline records inside inline records, far deeper than a real file's two levels.
TEST(NrbfReaderTest, DeepNestingIsRefused) {
    Stream stream;
    stream.Header().Library();
    stream.Byte(0x05).Int32(1).String("N").Int32(1).String("m").Byte(0x04).String("N").Int32(2);
    stream.Int32(2);
    for (int depth = 0; depth < 100; ++depth) {
        // Each record is an object laid out like id 1 and stands as the value of m in the one
        // before it, with ids 2 to 101. The null after the loop fills the innermost m, so the
        // stream is complete and its depth is what gets it refused.
        stream.Byte(0x01).Int32(depth + 2).Int32(1);
    }
    stream.Byte(0x0a).Byte(0x0b);
    EXPECT_NE(platform::nrbf::ReadStream(stream.Data).Error.find("nested more than"),
              std::string::npos);
}

// A run of nulls costs five bytes for any number of slots; the slots are capped all together.
TEST(NrbfReaderTest, NullRunsCannotInflateMemory) {
    // Each array has the greatest length allowed, so only the sum can pass the limit: ARRAYS *
    // MAX_ARRAY_LENGTH has to exceed MAX_VALUES, and raising MAX_VALUES may call for more arrays.
    constexpr int ARRAYS = 5;
    Stream stream;
    stream.Header().Library();
    stream.Byte(0x05).Int32(1).String("Root").Int32(ARRAYS);
    for (int i = 0; i < ARRAYS; ++i) {
        stream.String(std::string(1, static_cast<char>('a' + i)));
    }
    // The format lists the kinds of all members first and their class names and libraries after
    // that, so this loop and the next cannot be merged.
    for (int i = 0; i < ARRAYS; ++i) {
        stream.Byte(0x04);
    }
    for (int i = 0; i < ARRAYS; ++i) {
        stream.String("T[]").Int32(2);
    }
    stream.Int32(2);
    for (int i = 0; i < ARRAYS; ++i) {
        // The members refer forward to ids 10 to 14, which the arrays below define; without these
        // references the arrays would not be reachable from the root.
        stream.Byte(0x09).Int32(10 + i);
    }
    for (int i = 0; i < ARRAYS; ++i) {
        stream.Byte(0x07).Int32(10 + i).Byte(0).Int32(1).Int32(platform::nrbf::MAX_ARRAY_LENGTH);
        stream.Byte(0x04).String("T").Int32(2);
        stream.Byte(0x0e).Int32(platform::nrbf::MAX_ARRAY_LENGTH);
    }
    stream.Byte(0x0b);
    const platform::nrbf::ReadResult result = platform::nrbf::ReadStream(stream.Data);
    EXPECT_NE(
        result.Error.find("more than " + std::to_string(platform::nrbf::MAX_VALUES) + " values"),
        std::string::npos)
        << result.Error;
}

}  // namespace
