// Settings and high score.
#include "persistence/SaveManager.h"

#include "game/Const.h"
#include "game/GameManager.h"
#include "persistence/SaveCodec.h"
#include "persistence/SessionManager.h"
#include "persistence/StoreFiles.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Singleton.h"
#include "platform/storage/Storage.h"
#include "services/AnalyticsManager.h"
#include "services/LeaderboardManager.h"

// Loading happens only when this component wins the claim on Instance. A copy that loses it
// returns before touching the file or the audio, and its Data stays at the defaults.
void SaveManager::Awake() {
    _active = platform::ClaimInstance(Instance, this, true);
    if (!_active) {
        return;
    }
    // With no usable record the defaults apply: best score 0 and every flag false, which means
    // sound, music, haptics and screenshake are on and colorblind is off.
    Data = LoadData().value_or(::SaveData{});
    ApplyMuted();
}

void SaveManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

// Replaces Data outright, so a change that was held only in memory is lost. LoadData also decides
// _writable afresh, so saving may be switched on or off by this call.
void SaveManager::Reload() {
    Data = LoadData().value_or(::SaveData{});
    ApplyMuted();
}

std::string SaveManager::GetSaveDataPath() {
    return platform::Storage::PathInData("/save.dat");
}

std::optional<::SaveData> SaveManager::LoadData() {
    const std::string path = GetSaveDataPath();
    const StoreFiles::Loaded loaded =
        StoreFiles::Read(path, "using the default settings without saving them");
    // Set before the early return so that it holds for every outcome. A missing or oversized file
    // reads as NOTHING and keeps saving enabled; only UNREADABLE turns it off.
    _writable = loaded.Result != StoreFiles::Loaded::Found::UNREADABLE;
    if (loaded.Result != StoreFiles::Loaded::Found::BYTES) {
        return std::nullopt;
    }
    DecodeResult<::SaveData> decoded = DecodeSaveData(loaded.Bytes);
    if (!decoded.Ok()) {
        // Kept aside rather than deleted: a player may still want the old best score back.
        StoreFiles::SetAside(path, decoded.Error, "using the default settings");
        return std::nullopt;
    }
    return decoded.Value;
}

// Inside this class the plain name SaveData means this method, which is why the record type is
// written ::SaveData throughout.
void SaveManager::SaveData() {
    if (_writable) {
        StoreFiles::Write(GetSaveDataPath(), EncodeSaveData(Data));
    }
}

void SaveManager::ApplyMuted() {
    platform::Audio::SetSoundMuted(Data.SoundMuted);
    platform::Audio::SetMusicMuted(Data.MusicMuted);
}

// The comparison is strict: a score equal to the stored best changes nothing and causes no write.
void SaveManager::KeepHighScore(int score) {
    if (Data.HighScore < score) {
        Data.HighScore = score;
        SaveData();
    }
}

void SaveManager::SubmitScore(int score) {
    // Must be worked out before KeepHighScore raises the best. With a best of 120 and a score of
    // 150 this is true; asked afterwards it would compare 150 with 150 and give false, losing the
    // high-score event and the review request.
    const bool newHighScore = Data.HighScore < score;
    KeepHighScore(score);
    // From here a relaunch after a kill keeps the score but never submits the game again.
    if (SessionManager::Instance != nullptr) {
        SessionManager::Instance->MarkSubmitted();
    }
    if (AnalyticsManager::Instance != nullptr) {
        AnalyticsManager::Instance->RecordGameComplete(score);
        if (newHighScore) {
            AnalyticsManager::Instance->RecordHighScore(score);
        }
    }
    if (LeaderboardManager::Instance != nullptr) {
        LeaderboardManager::Instance->SubmitScore(score);
        if (newHighScore && score > Const::HIGH_SCORE_REVIEW_THRESHOLD) {
            LeaderboardManager::Instance->RequestStoreReview();
        }
    }
}

void SaveManager::ToggleSound(bool on) {
    // The record keeps the negative, so the switch is inverted: on = true stores SoundMuted =
    // false. ApplyMuted then passes both flags to the audio, and the save comes last.
    Data.SoundMuted = !on;
    ApplyMuted();
    SaveData();
}

void SaveManager::ToggleMusic(bool on) {
    Data.MusicMuted = !on;
    ApplyMuted();
    SaveData();
}

void SaveManager::ToggleHaptics(bool on) {
    Data.DisableHaptics = !on;
    SaveData();
}

void SaveManager::ToggleScreenshake(bool on) {
    Data.DisableScreenshake = !on;
    SaveData();
}

void SaveManager::ToggleColorblind(bool on) {
    // Stored as given, unlike the other four switches, because this field is named for the feature
    // being on. It is set before ApplyColorblind runs.
    Data.Colorblind = on;
    // During a game the dice change colour at once; elsewhere the next game picks it up.
    if (GameManager::Instance != nullptr) {
        GameManager::Instance->ApplyColorblind();
    }
    SaveData();
}
