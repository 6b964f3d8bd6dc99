// A game's record: the rules version, the seed of the dice's own stream, and every move in order.
// With the rules of that version it replays the whole game (game/Replay.h).
//
// Bytes (version 1), little-endian, nothing before or after:
//   0  4  magic "OZRC"
//   4  1  format version, 1
//   5  2  rules version (Rules::RULES_VERSION when the game was played)
//   7  8  seed
//  15  4  move count N, at most MAX_MOVES
//  19  N  one byte a move: 0xFF a reroll; else a placement, deck slot S (0..5) onto board space
//         X,Y (1..4) as S * 16 + (X - 1) * 4 + (Y - 1)
// The text form is the bytes in unpadded base64url (RFC 4648, section 5), for JSON and URLs.
//
// Decoding is strict and bounded: the length is checked against the header before anything is
// kept, every move byte must name a slot and a space that exist, and neither form is read past
// its cap. What a move does is the replayer's business, not the decoder's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Move {
    enum class Kind : uint8_t { PLACE, REROLL };
    Kind kind = Kind::REROLL;
    // For a placement: the deck slot (0 leftmost) and the board space (1..4 each).
    int slot = 0;
    int x = 0;
    int y = 0;

    static Move Place(int slot, int x, int y) { return {Kind::PLACE, slot, x, y}; }
    static Move Reroll() { return {}; }
    bool operator==(const Move&) const = default;
};

struct Record {
    // More moves than any real game makes (each placement takes a second or more of play); a
    // record claiming more is refused unread.
    static constexpr uint32_t MAX_MOVES = 100'000;
    static constexpr uint8_t FORMAT_VERSION = 1;
    static constexpr size_t HEADER_BYTES = 19;
    static constexpr size_t MAX_BYTES = HEADER_BYTES + MAX_MOVES;
    static constexpr size_t MAX_TEXT = (MAX_BYTES * 4 + 2) / 3;
    static constexpr int MAX_SLOTS = 6;

    uint32_t RulesVersion = 0;
    uint64_t Seed = 0;
    std::vector<Move> Moves;

    bool operator==(const Record&) const = default;

    // False for a move the format cannot hold (a slot or space out of range).
    static bool Encodable(const Move& move);
    // The bytes; every move must be encodable and there must be at most MAX_MOVES.
    std::vector<uint8_t> Encode() const;
    std::string ToText() const;
};

struct RecordParse {
    std::optional<Record> record;
    // Why the input is not a record; empty when it is.
    std::string error;
};
RecordParse ParseRecord(std::span<const uint8_t> bytes);
RecordParse ParseRecordText(std::string_view text);
