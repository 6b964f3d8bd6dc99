// The running game's record and the kept games.
#include "persistence/RecordStore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "game/Replay.h"
#include "persistence/StoreFiles.h"
#include "platform/core/Log.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace RecordStore {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {'O', 'Z', 'R', 'K'};
constexpr uint8_t kVersion = 1;
constexpr size_t kMaxKeptBytes = 6 + (KEPT_RECENT + 1) * (5 + Record::MAX_BYTES);

// Found unreadable once in a launch: not written over for the rest of it.
bool runningUnreadable = false;

bool Matches(const Rules::Game& game, const SessionData& stored) {
    if (game.Score != stored.Score || game.Rerolls != stored.Rerolls ||
        game.Board != stored.State) {
        return false;
    }
    std::vector<Rules::Face> deck(game.Deck.size());
    for (const UnplacedState& u : stored.Unplaced) {
        if (u.DeckIndex < 0 || static_cast<size_t>(u.DeckIndex) >= deck.size()) {
            return false;
        }
        deck[static_cast<size_t>(u.DeckIndex)] = {u.DiceColor, u.DiceValue};
    }
    return deck == game.Deck;
}

}  // namespace

std::string RunningPath() {
    return platform::Storage::PathInData("/record.dat");
}

std::string KeptPath() {
    return platform::Storage::PathInData("/records.dat");
}

void WriteRunning(const Record& record) {
    if (!runningUnreadable) {
        StoreFiles::Write(RunningPath(), record.Encode());
    }
}

void RemoveRunning() {
    if (!runningUnreadable) {
        StoreFiles::Remove(RunningPath());
    }
}

std::optional<Record> LoadRunning() {
    const std::string path = RunningPath();
    const StoreFiles::Loaded loaded =
        StoreFiles::Read(path, "the stored game goes on without its record", Record::MAX_BYTES);
    runningUnreadable = loaded.Result == StoreFiles::Loaded::Found::UNREADABLE;
    if (loaded.Result != StoreFiles::Loaded::Found::BYTES) {
        return std::nullopt;
    }
    RecordParse parsed = ParseRecord(loaded.Bytes);
    if (!parsed.record) {
        StoreFiles::SetAside(path, parsed.error, "the stored game goes on without its record");
        return std::nullopt;
    }
    return std::move(parsed.record);
}

std::optional<ResumePoint> Resume(const Record& record, const SessionData& stored) {
    for (const Rules::Game& game : Replay::StoredGames(record)) {
        if (Matches(game, stored)) {
            return ResumePoint{record, game.Dice};
        }
    }
    if (!record.Moves.empty()) {
        Record shorter = record;
        shorter.Moves.pop_back();
        for (const Rules::Game& game : Replay::StoredGames(shorter)) {
            if (Matches(game, stored)) {
                return ResumePoint{shorter, game.Dice};
            }
        }
    }
    return std::nullopt;
}

std::vector<Kept> WithGame(std::vector<Kept> kept, Kept game) {
    game.bestOnly = false;
    kept.push_back(std::move(game));
    const auto recent =
        std::count_if(kept.begin(), kept.end(), [](const Kept& k) { return !k.bestOnly; });
    if (static_cast<size_t>(recent) > KEPT_RECENT) {
        std::find_if(kept.begin(), kept.end(), [](const Kept& k) {
            return !k.bestOnly;
        })->bestOnly = true;
    }
    // The first of the highest scores is the best; a later game must beat it, not tie it.
    const auto best = std::max_element(
        kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.score < b.score; });
    const Kept* bestGame = &*best;
    std::vector<Kept> out;
    for (Kept& k : kept) {
        if (!k.bestOnly || &k == bestGame) {
            out.push_back(std::move(k));
        }
    }
    return out;
}

std::vector<uint8_t> EncodeKept(const std::vector<Kept>& kept) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    out.push_back(static_cast<uint8_t>(kept.size()));
    for (const Kept& k : kept) {
        const std::vector<uint8_t> bytes = k.record.Encode();
        out.push_back(k.bestOnly ? 1 : 0);
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(bytes.size() >> (8 * i)));
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::optional<std::vector<Kept>> DecodeKept(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < 6 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        error = "not a list of games";
        return std::nullopt;
    }
    if (bytes[4] != kVersion) {
        error = "list version " + std::to_string(bytes[4]) + " is not known";
        return std::nullopt;
    }
    const size_t count = bytes[5];
    if (count > KEPT_RECENT + 1) {
        error = "a list of " + std::to_string(count) + " games is longer than the game keeps";
        return std::nullopt;
    }
    std::vector<Kept> kept;
    size_t at = 6;
    for (size_t i = 0; i < count; ++i) {
        if (bytes.size() - at < 5 || bytes[at] > 1) {
            error = "game " + std::to_string(i + 1) + " is cut short or damaged";
            return std::nullopt;
        }
        Kept k;
        k.bestOnly = bytes[at] == 1;
        size_t length = 0;
        for (int b = 0; b < 4; ++b) {
            length |= static_cast<size_t>(bytes[at + 1 + static_cast<size_t>(b)]) << (8 * b);
        }
        at += 5;
        if (length > bytes.size() - at) {
            error = "game " + std::to_string(i + 1) + " runs past the end of the list";
            return std::nullopt;
        }
        RecordParse parsed = ParseRecord(bytes.subspan(at, length));
        if (!parsed.record) {
            error = "game " + std::to_string(i + 1) + ": " + parsed.error;
            return std::nullopt;
        }
        at += length;
        k.record = std::move(*parsed.record);
        const Replay::Result r = Replay::Run(k.record, false);
        k.score = r.ending == Replay::Ending::UNKNOWN_RULES ? -1 : r.score;
        kept.push_back(std::move(k));
    }
    if (at != bytes.size()) {
        error = "the list has bytes past its last game";
        return std::nullopt;
    }
    return kept;
}

// Decoding the list replays every game in it for its score, at each game over and each look at
// the leaderboard: the list last read or written is kept with its bytes, and the same bytes
// decode to the same list. The writer's thread keeps games while the main thread reads the list
// (after a flush, but a test's held writer lets a read through): the known list has a lock.
//
// A game kept whose list did not land (a full disk, a file that could not be read) is carried:
// every list made or read from the file in this launch adds it again, until the file holds a
// list that was made with it. Otherwise the next game over, made from the old file, would write
// the list without it for good.
namespace {

struct KnownList {
    std::vector<uint8_t> bytes;
    std::vector<Kept> kept;
};

// The games of this launch not yet seen landed in one file, oldest first, and the list last made
// for that file with the first `inLastMade` of them.
struct Carried {
    std::vector<Kept> games;
    std::vector<uint8_t> lastMade;
    size_t inLastMade = 0;
};

std::mutex knownMutex;

KnownList& Known() {
    static KnownList known;
    return known;
}

// By the file's path: a watched game's folder is not the player's.
std::map<std::string, Carried>& CarriedGames() {
    static std::map<std::string, Carried> carried;
    return carried;
}

// The list in the file as it was decoded, or decoded now; a damaged one is set aside.
std::vector<Kept> Decoded(const std::string& path, const std::vector<uint8_t>& bytes,
                          std::vector<std::string>& lines) {
    {
        const std::lock_guard lock(knownMutex);
        const KnownList& known = Known();
        if (!known.bytes.empty() && known.bytes == bytes) {
            return known.kept;
        }
    }
    std::string error;
    auto kept = DecodeKept(bytes, error);
    if (!kept) {
        StoreFiles::SetAsideHere(path, error, "keeping the games from now on", lines);
        return {};
    }
    const std::lock_guard lock(knownMutex);
    Known() = KnownList{bytes, *kept};
    return std::move(*kept);
}

// The file's list with the games carried added in order, each through the keeping rule; a game
// the file already holds (the same record's bytes) is not added twice. Once the file holds what
// was last made, the games made into it are no longer carried.
// `fileBytes` is null when there is no file to read.
std::vector<Kept> WithCarried(const std::string& path, std::vector<Kept> kept,
                              const std::vector<uint8_t>* fileBytes) {
    const std::lock_guard lock(knownMutex);
    auto& all = CarriedGames();
    const auto found = all.find(path);
    if (found == all.end()) {
        return kept;
    }
    Carried& carried = found->second;
    if (fileBytes != nullptr && *fileBytes == carried.lastMade) {
        carried.games.erase(
            carried.games.begin(),
            carried.games.begin() + static_cast<std::ptrdiff_t>(carried.inLastMade));
        carried.inLastMade = 0;
        if (carried.games.empty()) {
            all.erase(found);
            return kept;
        }
    }
    // Keyed as strings: GCC 12 warns of a bound it cannot prove on a set of byte vectors.
    const auto key = [](const Kept& k) {
        const std::vector<uint8_t> bytes = k.record.Encode();
        return std::string(bytes.begin(), bytes.end());
    };
    std::set<std::string> inFile;
    for (const Kept& k : kept) {
        inFile.insert(key(k));
    }
    for (const Kept& game : carried.games) {
        if (!inFile.contains(key(game))) {
            kept = WithGame(std::move(kept), game);
        }
    }
    return kept;
}

// The list as this launch has it, read here and now: the file's and the games carried; what went
// wrong is added to `lines`.
std::vector<Kept> ReadKept(const std::string& path, bool& unreadable,
                           std::vector<std::string>& lines) {
    const StoreFiles::Loaded loaded =
        StoreFiles::ReadHere(path, "the games played before are not kept", kMaxKeptBytes, lines);
    unreadable = loaded.Result == StoreFiles::Loaded::Found::UNREADABLE;
    if (loaded.Result != StoreFiles::Loaded::Found::BYTES) {
        return WithCarried(path, {}, nullptr);
    }
    return WithCarried(path, Decoded(path, loaded.Bytes, lines), &loaded.Bytes);
}

// The list with the game added, made in the writer's turn from the file as it stands then. The
// game is carried until a list made with it is seen in the file.
platform::SaveWriter::Made WithKept(const std::string& path, const Record& record) {
    platform::SaveWriter::Made made;
    bool unreadable = false;
    std::vector<Kept> kept = ReadKept(path, unreadable, made.lines);
    const Replay::Result r = Replay::Run(record, false);
    Kept game{record, r.score, false};
    kept = WithGame(std::move(kept), game);
    const std::lock_guard lock(knownMutex);
    Carried& carried = CarriedGames()[path];
    carried.games.push_back(std::move(game));
    if (unreadable) {
        return made;  // the file is left as it is; the game waits for a read that works
    }
    std::vector<uint8_t> bytes = EncodeKept(kept);
    carried.lastMade = bytes;
    carried.inLastMade = carried.games.size();
    Known() = KnownList{bytes, std::move(kept)};
    made.bytes = std::move(bytes);
    return made;
}

}  // namespace

std::vector<Kept> LoadKept() {
    // Waits for the games still being kept.
    platform::SaveWriter::Flush();
    bool unreadable = false;
    std::vector<std::string> lines;
    std::vector<Kept> kept = ReadKept(KeptPath(), unreadable, lines);
    for (const std::string& line : lines) {
        platform::Log::Line(line);
    }
    return kept;
}

void Keep(const Record& record) {
    // Keeping replays the game and reads the list: it is done in the writer's turn, on its thread
    // (in the browser, in the saves' task after the frame), never on the game-over frame, and a
    // game over again before it lands is added after it. Any read of the list waits for it.
    platform::SaveWriter::ReplaceWith(
        KeptPath(), [path = KeptPath(), record] { return WithKept(path, record); });
}

}  // namespace RecordStore
