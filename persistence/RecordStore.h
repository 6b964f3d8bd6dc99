// The records in the data folder: "record.dat", the running game's record, written beside
// "session.dat" whenever that is and through the same writer; and "records.dat", the games kept
// once they are over: the last KEPT_RECENT and the best of all.
//
// records.dat (version 1), little-endian: "OZRK", a version byte 1, a count byte (at most
// KEPT_RECENT + 1), then per game a flag byte (1: kept only as the best, past the last twenty),
// a 4-byte length and the record's own bytes (game/Record.h). Scores are not stored: a kept game
// is replayed for its score, so the list cannot claim one its moves do not make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/Record.h"
#include "persistence/SessionData.h"
#include "platform/core/Random.h"

namespace RecordStore {

inline constexpr size_t KEPT_RECENT = 20;

struct Kept {
    Record record;
    // The replayed score (-1 for rules this build does not know).
    int score = -1;
    // Kept only because it is the best; it is no longer among the last KEPT_RECENT.
    bool bestOnly = false;
};

std::string RunningPath();
std::string KeptPath();

void WriteRunning(const Record& record);
void RemoveRunning();
// The running game's record, if one is stored and reads as a record (a damaged one is set aside).
std::optional<Record> LoadRunning();

// Where a resumed game goes on: its record and the dice stream as they stand at the stored game.
struct ResumePoint {
    Record record;
    platform::RandomEngine dice;
};
// The record replayed to the stored game: after its last move or part way through its last
// placement (Replay::StoredGames), or the same one move short of its end (when the game's own
// write did not land after the record's). Nothing when the record leads to another game.
std::optional<ResumePoint> Resume(const Record& record, const SessionData& stored);

// The kept games, oldest first, once every game being kept has landed; a game of this launch whose
// list did not land (a full disk) is among them all the same.
std::vector<Kept> LoadKept();
// Adds a game that is over to records.dat in the saves' writer's turn: on its thread where there
// is one, else in the saves' task after the frame (a read of the list lands it first). Should the
// list not land, the game is added again to every later list of the launch until one does.
void Keep(const Record& record);

// The pure parts, for tests: the keeping rule and the file's bytes.
std::vector<Kept> WithGame(std::vector<Kept> kept, Kept game);
std::vector<uint8_t> EncodeKept(const std::vector<Kept>& kept);
std::optional<std::vector<Kept>> DecodeKept(std::span<const uint8_t> bytes, std::string& error);

}  // namespace RecordStore
