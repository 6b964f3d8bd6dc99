// The running-game store.
#include "persistence/SessionManager.h"

#include "persistence/RecordStore.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveManager.h"
#include "persistence/StoreFiles.h"
#include "platform/core/Log.h"
#include "platform/scene/Singleton.h"
#include "platform/storage/Storage.h"

void SessionManager::Awake() {
    platform::ClaimInstance(Instance, this, true);
}

void SessionManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

std::string SessionManager::GetSessionDataPath() {
    return platform::Storage::PathInData("/session.dat");
}

std::optional<SessionData> SessionManager::LoadData() {
    const std::string path = GetSessionDataPath();
    const StoreFiles::Loaded loaded =
        StoreFiles::Read(path, "starting without a stored game and storing none");
    _unreadable = loaded.Result == StoreFiles::Loaded::Found::UNREADABLE;
    _loadedBytes.clear();
    if (loaded.Result != StoreFiles::Loaded::Found::BYTES) {
        return std::nullopt;
    }
    _loadedBytes = loaded.Bytes;
    DecodeResult<SessionData> decoded = DecodeSessionData(loaded.Bytes);
    std::string problem = decoded.Error;
    if (decoded.Ok()) {
        // A readable file can still describe a game that cannot be: treat it as unreadable.
        problem = ValidateSessionData(*decoded.Value);
    }
    if (!problem.empty()) {
        StoreFiles::SetAside(path, problem, "starting without a stored game");
        return std::nullopt;
    }
    return decoded.Value;
}

std::string SessionManager::GetSubmittedPath() {
    return platform::Storage::PathInData("/session.end");
}

void SessionManager::Refresh() {
    // Found unreadable once: not looked at again, so its one line is not repeated either.
    Data = _unreadable ? std::nullopt : LoadData();
    HasSession = Data.has_value();
    if (_unreadable) {
        return;
    }
    // Ended in this very launch, its file kept only because the score could not be written yet.
    if (Data && !_submitted.empty() && _loadedBytes == _submitted) {
        EndSession();
        return;
    }
    if (!platform::Storage::FileExists(GetSubmittedPath())) {
        return;
    }
    // The mark holds the game as it ended: only that very game is over; a mark left beside a
    // later game (its removal could not land) is stale.
    const platform::Storage::FileRead mark =
        platform::Storage::Read(GetSubmittedPath(), StoreFiles::MAX_FILE_BYTES);
    if (!Data || (mark.Ok() && mark.Bytes == _loadedBytes)) {
        if (Data) {
            platform::Log::Line("session.dat holds a game that has ended; its score " +
                                std::to_string(Data->Score) + " is kept and it is not resumed");
            if (SaveManager::Instance != nullptr) {
                SaveManager::Instance->KeepHighScore(Data->Score);
            }
        }
        EndSession();
        return;
    }
    StoreFiles::Remove(GetSubmittedPath());
}

void SessionManager::MarkSubmitted() {
    if (!_unreadable && Data) {
        _submitted = EncodeSessionData(*Data);
        StoreFiles::Write(GetSubmittedPath(), _submitted);
    }
}

void SessionManager::WriteSession(int score, int rerolls, const std::vector<BoardState>& state,
                                  const std::vector<UnplacedState>& unplaced) {
    if (score <= 0) {
        return;
    }
    if (!Data) {
        Data.emplace();
    }
    Data->State = state;
    Data->Score = score;
    Data->Rerolls = rerolls;
    Data->Unplaced = unplaced;
    SaveData();
}

void SessionManager::EndSession() {
    if (!_unreadable) {
        StoreFiles::Remove(GetSessionDataPath());
        // Only after the game: while the game stays, so does the mark.
        StoreFiles::Remove(GetSubmittedPath());
    }
    RecordStore::RemoveRunning();
    Data.reset();
    HasSession = false;
}

void SessionManager::SaveData() {
    if (Data && !_unreadable) {
        StoreFiles::Write(GetSessionDataPath(), EncodeSessionData(*Data));
    }
}
