// The sources behind every cue; clip names are files in assets/audio without their extension.
#include "scenes/SoundTemplates.h"

#include <array>

#include "platform/audio/Audio.h"
#include "platform/scene/Scene.h"
#include "services/SoundManager.h"

using namespace platform;

namespace {

struct SourceDef {
    const char* name = "";
    const char* clip = "";
    float volume = 1.0f;
    float pitch = 1.0f;
};

// Pickup, Place and Shatter get a fresh volume and pitch at every play and GameOver is set to
// half volume, so their defaults only matter before the first play. The tick sits under the
// other cues because it comes with every placement while a countdown die is on the board.
constexpr std::array<SourceDef, 9> SOURCES{{
    {.name = "Title Music", .clip = "title_music", .volume = 1.0f, .pitch = 1.0f},
    {.name = "Game Music", .clip = "game_music", .volume = 1.0f, .pitch = 1.0f},
    {.name = "Roll", .clip = "roll", .volume = 0.8f, .pitch = 1.0f},
    {.name = "Pickup", .clip = "pickup", .volume = 1.0f, .pitch = 1.0f},
    {.name = "Place", .clip = "place", .volume = 1.0f, .pitch = 1.0f},
    {.name = "Shatter", .clip = "shatter", .volume = 1.0f, .pitch = 1.0f},
    {.name = "Popup", .clip = "popup", .volume = 0.9f, .pitch = 1.0f},
    {.name = "GameOver", .clip = "gameover", .volume = 0.5f, .pitch = 1.0f},
    {.name = "Tick", .clip = "tick", .volume = 0.6f, .pitch = 1.0f},
}};

}  // namespace

namespace Templates {

GameObject* SoundManagerObject(GameObject* parent) {
    GameObject* object = Scene::CreateGameObject("SoundManager", parent);
    for (const SourceDef& def : SOURCES) {
        Scene::CreateGameObject(def.name, object)
            ->AddComponent<AudioSource>(def.clip, def.volume, def.pitch);
    }
    // Last, so the manager finds its sources when it wakes even outside a scene build.
    object->AddComponent<SoundManager>();
    return object;
}

}  // namespace Templates
