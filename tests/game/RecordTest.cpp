// The record's bytes and text: a round trip of every kind of move, and a table of hostile inputs
// that must each be refused with a reason and never read past their bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Record.h"

namespace {

// Four moves, so four bytes after the header. The tests below count on this order: the reroll is
// the second move byte, slot 5 onto 4,4 the third, and a placement comes last, where its byte can
// be overwritten.
Record Sample() {
    Record r;
    r.RulesVersion = 1;
    r.Seed = 0x0123456789ABCDEFull;
    r.Moves = {Move::Place(0, 1, 1), Move::Reroll(), Move::Place(5, 4, 4), Move::Place(2, 3, 1)};
    return r;
}

// Builds a header by hand so that a test can claim any format or move count without the encoder's
// help. No move bytes follow it.
std::vector<uint8_t> Header(uint8_t format, uint32_t moves) {
    std::vector<uint8_t> b = {'O', 'Z', 'R', 'C', format, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // The count goes in low byte first: 257 would be written as 1, 1, 0, 0.
        b.push_back(static_cast<uint8_t>(moves >> (8 * i)));
    }
    return b;
}

TEST(RecordTest, BytesAndTextRoundTripEveryKindOfMove) {
    const Record r = Sample();
    const std::vector<uint8_t> bytes = r.Encode();
    ASSERT_EQ(bytes.size(), Record::HEADER_BYTES + 4);
    EXPECT_EQ(bytes[Record::HEADER_BYTES + 1], 0xFF);                // a reroll
    // A placement packs into one byte as slot times 16 plus two zero-based coordinates, here 80 +
    // 12 + 3 = 95. That is the highest placement byte, as slot 6 would start at 96.
    EXPECT_EQ(bytes[Record::HEADER_BYTES + 2], 5 * 16 + 3 * 4 + 3);  // slot 5 onto 4,4
    const RecordParse back = ParseRecord(bytes);
    ASSERT_TRUE(back.record) << back.error;
    EXPECT_EQ(*back.record, r);

    const std::string text = r.ToText();
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    const RecordParse fromText = ParseRecordText(text);
    ASSERT_TRUE(fromText.record) << fromText.error;
    EXPECT_EQ(*fromText.record, r);

    // An empty game and the longest allowed one.
    Record longest = r;
    longest.Moves.assign(Record::MAX_MOVES, Move::Place(1, 2, 3));
    for (const Record& edge : {Record{1, 0, {}}, longest}) {
        const RecordParse p = ParseRecordText(edge.ToText());
        ASSERT_TRUE(p.record) << p.error;
        EXPECT_EQ(p.record->Moves.size(), edge.Moves.size());
    }
}

TEST(RecordTest, HostileBytesAndTextAreRefusedWithAReason) {
    std::vector<uint8_t> good = Sample().Encode();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> badSlot = good;
    badSlot.back() = 6 * 16;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The two oversized counts come with no move bytes at all, yet the reason expected is the
    // count and not the length. The limit must therefore be checked before the count is compared
    // with the bytes present.
    const Case cases[] = {
        {"nothing", {}, "at least"},
        {"a header cut short", {good.begin(), good.begin() + 10}, "at least"},
        {"another file", badMagic, "not a record"},
        {"a later format", Header(2, 0), "format 2"},
        {"more moves than any game", Header(1, Record::MAX_MOVES + 1), "longer than any game"},
        {"a count far past the bytes", Header(1, 0xFFFFFFFFu), "longer than any game"},
        {"fewer moves than counted", {good.begin(), good.end() - 1}, "bytes, this is"},
        {"more bytes than counted", longer, "bytes, this is"},
        {"a slot no deck has", badSlot, "deck slot 6"},
    };
    for (const Case& c : cases) {
        const RecordParse p = ParseRecord(c.bytes);
        EXPECT_FALSE(p.record) << c.what;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.what << ": " << p.error;
    }

    const std::string text = Sample().ToText();
    struct TextCase {
        const char* what;
        std::string text;
        const char* reason;
    };
    // An empty reason accepts whichever wording the parser gives, because find("") succeeds at
    // position 0 in any string. Those rows rely on the separate check that the error is not empty.
    const TextCase texts[] = {
        {"padding", text + "=", "outside base64url"},
        {"standard base64's letters", "+" + text.substr(1), "outside base64url"},
        {"a character cut off", text.substr(0, text.size() - 1), ""},
        {"stray bits at the end", text.substr(0, text.size() - 1) + "B", ""},
        {"text past any record's length", std::string(Record::MAX_TEXT + 1, 'A'), "at most"},
    };
    for (const TextCase& c : texts) {
        const RecordParse p = ParseRecordText(c.text);
        EXPECT_FALSE(p.record) << c.what;
        EXPECT_FALSE(p.error.empty()) << c.what;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.what << ": " << p.error;
    }
}

}  // namespace
