// The two save files as bytes: SaveData and SessionData to and from the binary object streams
// that the shipped game's formatter reads and writes. The storage layer owns the files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/Const.h"
#include "persistence/SaveData.h"
#include "persistence/SessionData.h"

template <typename T>
struct DecodeResult {
    std::optional<T> Value;
    // Why the bytes could not be read, naming the member where it matters; empty on success.
    std::string Error;

    bool Ok() const { return Value.has_value(); }
};

// The library the shipped game's files record for its classes; the writer names it, and the
// reader refuses classes from any other, as the runtime's formatter does.
inline constexpr const char* SAVE_LIBRARY_NAME =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// More list items than this are refused rather than copied: one shared record or string may be
// referenced from every slot, so the copies could grow far beyond the file.
inline constexpr int32_t MAX_SAVED_LIST_ITEMS = 1024;

std::vector<uint8_t> EncodeSaveData(const SaveData& data);
// Members are matched by name, in any order; a member of another type, a missing one, or a class
// or library named otherwise than the game names them refuses the file.
DecodeResult<SaveData> DecodeSaveData(std::span<const uint8_t> bytes);

// The lists are written as if filled by Add, as the game fills them: capacity 0, 4, 8, 16 ...
// with null spare slots, and a change count equal to the size. Lists longer than
// MAX_SAVED_LIST_ITEMS or keys longer than the reader's string limit would not read back; the
// game's sixteen records and six dice are far inside both.
std::vector<uint8_t> EncodeSessionData(const SessionData& data);
// Only parses: content the game cannot use is ValidateSessionData's business. A null list reads
// as an empty one and a null key as an empty key; a null record inside a list refuses the file.
DecodeResult<SessionData> DecodeSessionData(std::span<const uint8_t> bytes);

// The most points one move can add: every space of the board at the largest multiplier.
inline constexpr int32_t MAX_POINTS_PER_MOVE = 16 * 3;
// The score's own cap: whatever the game can reach, it reads back.
inline constexpr int32_t MAX_STORED_SCORE = Const::MAX_SCORE;
static_assert(MAX_STORED_SCORE == INT32_MAX - MAX_POINTS_PER_MOVE);

// Empty when the game can resume this session, otherwise why not. Only what the game could have
// written is resumed: a score of 1 to MAX_STORED_SCORE; rerolls from 0 to REROLL_REWARD + score;
// the sixteen keys 1-1 ... 4-4 once each; at most six deck dice in distinct slots of the deck
// the score gives; every colour a member of Enums::DiceColor, and every die (on the board or in
// the deck) of a colour other than NONE; a countdown die between 1 and the most the game deals at
// that score. Pip values are not judged: the dice show whatever they are given.
std::string ValidateSessionData(const SessionData& data);
