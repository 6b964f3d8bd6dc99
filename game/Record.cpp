// The record's bytes and text.
#include "game/Record.h"

#include <algorithm>
#include <array>

namespace {

// Turns a Record into bytes and base64url text, and back. Encode writes a fixed header and one
// byte a move, and ToText regroups those bytes into six-bit characters. ParseRecordText undoes the
// regrouping and hands the bytes to ParseRecord, which checks the length, magic, format, move
// count and exact size before it keeps a move. Bad input comes back through Fail as an empty
// record with a reason. Encode checks nothing, so its caller must hold it to encodable moves.
constexpr std::array<uint8_t, 4> kMagic = {'O', 'Z', 'R', 'C'};
// Cannot collide with a placement: the highest slot, 5, on space 4,4 packs to 5 * 16 + 15 = 95.
constexpr uint8_t kReroll = 0xFF;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Reads without a bounds check, so the caller must know that the whole field lies inside the
// input.
uint64_t GetLE(std::span<const uint8_t> in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Widened before the shift: a byte promotes only to int, too narrow for the seed's upper
        // bytes.
        value |= static_cast<uint64_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    }
    return value;
}

// Gives -1 outside the alphabet, which includes the padding sign, so padded text is refused.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

RecordParse Fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

bool Record::Encodable(const Move& move) {
    return move.kind == Move::Kind::REROLL ||
           (move.slot >= 0 && move.slot < MAX_SLOTS && move.x >= 1 && move.x <= 4 && move.y >= 1 &&
            move.y <= 4);
}

std::vector<uint8_t> Record::Encode() const {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    out.reserve(HEADER_BYTES + Moves.size());
    out.push_back(FORMAT_VERSION);
    PutLE(out, RulesVersion, 2);
    PutLE(out, Seed, 8);
    PutLE(out, Moves.size(), 4);
    for (const Move& m : Moves) {
        // Slot 2 on space 3,4 packs to 32 + 8 + 3 = 43; ParseRecord takes it apart again with
        // shifts of 4 and 2.
        out.push_back(m.kind == Move::Kind::REROLL
                          ? kReroll
                          : static_cast<uint8_t>(m.slot * 16 + (m.x - 1) * 4 + (m.y - 1)));
    }
    return out;
}

std::string Record::ToText() const {
    const std::vector<uint8_t> bytes = Encode();
    std::string text;
    // Rounded up: a bare header of 19 bytes takes (76 + 2) / 3 = 26 characters.
    text.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t buffer = 0;
    int bits = 0;
    for (const uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text.push_back(kAlphabet[(buffer >> bits) & 63]);
        }
    }
    // Two or four bits can be left; they move to the top of the last character with zeros below,
    // which ParseRecordText insists on.
    if (bits > 0) {
        text.push_back(kAlphabet[(buffer << (6 - bits)) & 63]);
    }
    return text;
}

RecordParse ParseRecord(std::span<const uint8_t> bytes) {
    // Must come first, since the header reads below index the bytes unchecked.
    if (bytes.size() < Record::HEADER_BYTES) {
        return Fail("a record is at least " + std::to_string(Record::HEADER_BYTES) +
                    " bytes, this is " + std::to_string(bytes.size()));
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return Fail("not a record (no OZRC at its start)");
    }
    if (bytes[4] != Record::FORMAT_VERSION) {
        return Fail("record format " + std::to_string(bytes[4]) + " is not known");
    }
    Record record;
    record.RulesVersion = static_cast<uint32_t>(GetLE(bytes, 5, 2));
    record.Seed = GetLE(bytes, 7, 8);
    const uint64_t count = GetLE(bytes, 15, 4);
    // Bounds the reserve below, as the header's four bytes could claim billions of moves.
    if (count > Record::MAX_MOVES) {
        return Fail("a record of " + std::to_string(count) + " moves is longer than any game (" +
                    std::to_string(Record::MAX_MOVES) + " at most)");
    }
    if (bytes.size() != Record::HEADER_BYTES + count) {
        return Fail("a record of " + std::to_string(count) + " moves is " +
                    std::to_string(Record::HEADER_BYTES + count) + " bytes, this is " +
                    std::to_string(bytes.size()));
    }
    record.Moves.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[Record::HEADER_BYTES + i];
        // Tested before the slot is taken out, because 0xFF would otherwise read as slot 15.
        if (b == kReroll) {
            record.Moves.push_back(Move::Reroll());
            continue;
        }
        const int slot = b >> 4;
        // Four bits can name slots up to 15, so 6 to 15 must be refused here; the two-bit
        // coordinates always land in 1 to 4.
        if (slot >= Record::MAX_SLOTS) {
            return Fail("move " + std::to_string(i + 1) + " names deck slot " +
                        std::to_string(slot) + ", which no deck has");
        }
        record.Moves.push_back(Move::Place(slot, ((b >> 2) & 3) + 1, (b & 3) + 1));
    }
    return {std::move(record), {}};
}

RecordParse ParseRecordText(std::string_view text) {
    if (text.size() > Record::MAX_TEXT) {
        return Fail("a record's text is at most " + std::to_string(Record::MAX_TEXT) +
                    " characters, this is " + std::to_string(text.size()));
    }
    // One character over a group of four carries six bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return Fail("the record's text is cut short");
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int v = Sextet(text[i]);
        if (v < 0) {
            return Fail("the record's text has a character outside base64url at " +
                        std::to_string(i + 1));
        }
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(buffer >> bits));
        }
    }
    // The bits left over must be zero, so each record has exactly one text.
    if ((buffer & ((1u << bits) - 1u)) != 0) {
        return Fail("the record's text does not end as an encoding does");
    }
    return ParseRecord(bytes);
}
