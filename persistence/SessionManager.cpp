// The running-game store.
#include "persistence/SessionManager.h"

#include "persistence/RecordStore.h"
#include "persistence/SaveCodec.h"
#include "persistence/StoreFiles.h"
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
    if (loaded.Result != StoreFiles::Loaded::Found::BYTES) {
        return std::nullopt;
    }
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

void SessionManager::Refresh() {
    // Found unreadable once: not looked at again, so its one line is not repeated either.
    Data = _unreadable ? std::nullopt : LoadData();
    HasSession = Data.has_value();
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
