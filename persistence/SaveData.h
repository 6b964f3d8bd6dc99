// The player's settings and best score, as kept in save.dat.
#pragma once

#include <cstdint>

struct SaveData {
    // 0 means no game has scored yet.
    int32_t HighScore = 0;
    bool SoundMuted = false;
    bool MusicMuted = false;
    bool DisableHaptics = false;
    bool DisableScreenshake = false;
    bool Colorblind = false;

    bool operator==(const SaveData&) const = default;
};
