// The two save files as bytes: SaveData and SessionData to and from the binary object streams
// that the shipped game's formatter reads and writes. The storage layer owns the files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persistence/SaveData.h"
#include "persistence/SessionData.h"

template <typename T>
struct DecodeResult {
    std::optional<T> Value;
    // Why the bytes could not be read, naming the member where it matters; empty on success.
    std::string Error;

    bool Ok() const { return Value.has_value(); }
};

// The library and type names the shipped game's files record; the writer uses them, the reader
// accepts any.
inline constexpr const char* SAVE_LIBRARY_NAME =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// More list items than this are refused rather than copied: one shared record or string may be
// referenced from every slot, so the copies could grow far beyond the file.
inline constexpr int32_t MAX_SAVED_LIST_ITEMS = 1024;

std::vector<uint8_t> EncodeSaveData(const SaveData& data);
// Members are matched by name; a member of another type, or a missing one, refuses the file.
DecodeResult<SaveData> DecodeSaveData(std::span<const uint8_t> bytes);

// The lists are written as if filled by Add, as the game fills them: capacity 0, 4, 8, 16 ...
// with null spare slots, and a change count equal to the size. Lists longer than
// MAX_SAVED_LIST_ITEMS or keys longer than the reader's string limit would not read back; the
// game's sixteen records and six dice are far inside both.
std::vector<uint8_t> EncodeSessionData(const SessionData& data);
// Only parses: content the game cannot use is ValidateSessionData's business. A null list reads
// as an empty one and a null key as an empty key; a null record inside a list refuses the file.
DecodeResult<SessionData> DecodeSessionData(std::span<const uint8_t> bytes);

// Empty when the game can resume this session, otherwise why not: the board must hold the
// sixteen keys 1-1 ... 4-4 once each, the deck at most six dice in distinct slots 0 to 5, every
// colour must be a member of Enums::DiceColor, and score and rerolls must not be negative. Pip
// values are not judged: the dice show whatever they are given.
std::string ValidateSessionData(const SessionData& data);
