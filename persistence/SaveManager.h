// The player's settings and best score, kept in "/save.dat": loaded once at launch, saved at
// once when a setting changes, and told the final score of every game.
#pragma once

#include <optional>
#include <string>

#include "persistence/SaveData.h"
#include "platform/scene/Component.h"

class SaveManager final : public platform::Component {
public:
    static inline SaveManager* Instance = nullptr;

    // The settings in use; never missing once the store has woken.
    ::SaveData Data;

    void Awake() override;
    void OnDestroy() override;

    // The end of a game: high score, analytics, leaderboard and, after a strong new best, a
    // store-review request.
    void SubmitScore(int score);
    // Raises the stored best to `score` if it is higher, and nothing else.
    void KeepHighScore(int score);
    bool HasHighScore() const { return Data.HighScore > 0; }

    // The options list's switches; `on` means the feature is on.
    void ToggleSound(bool on);
    void ToggleMusic(bool on);
    void ToggleHaptics(bool on);
    void ToggleScreenshake(bool on);
    void ToggleColorblind(bool on);

    static std::string GetSaveDataPath();
    // Reads the settings and best score again, as at launch (the data folder came back from a
    // replay's folder of its own).
    void Reload();

private:
    void ApplyMuted();
    // The stored record, or nothing when there is no file, when it is damaged (it is then moved
    // aside, so a broken file is met only once) or when it cannot be read (it is then left alone
    // and never written over during this launch).
    std::optional<::SaveData> LoadData();
    void SaveData();

    bool _active = false;
    // False once the file was found unreadable: the settings still change, only in memory.
    bool _writable = true;
};
