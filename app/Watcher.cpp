// A game watched in a folder of its own.
#include "app/Watcher.h"

#include "game/Enums.h"
#include "game/GameManager.h"
#include "game/GameSeed.h"
#include "game/Replay.h"
#include "persistence/SaveManager.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/storage/SaveWriter.h"

namespace app {

using platform::Storage::Access;
namespace Storage = platform::Storage;

std::string Watcher::Request(const Record& record) {
    if (Active()) {
        return "";
    }
    const Replay::Result checked = Replay::Run(record, false);
    if (checked.ending == Replay::Ending::UNKNOWN_RULES ||
        checked.ending == Replay::Ending::ILLEGAL_MOVE) {
        _failure = checked.why;
        platform::Log::Line("this game cannot be watched: " + checked.why);
        return checked.ending == Replay::Ending::UNKNOWN_RULES ? "Played under other rules."
                                                               : "This game does not replay.";
    }
    _folder.emplace();
    if (_folder->path.empty()) {
        _folder.reset();
        _failure = "no folder for the replay";
        platform::Log::Line("cannot make a folder for the replay; the game is not watched");
        return "Cannot watch a game now.";
    }
    _failure.clear();
    _pending = record;
    _moves = checked.moves;
    return "";
}

void Watcher::Begin() {
    const Record record = std::move(*_pending);
    _pending.reset();
    // The player's game leaves as it always does, into the player's own folder.
    platform::SceneManager::LoadSceneNow(static_cast<int>(Enums::Scene::TITLE));
    platform::SaveWriter::Flush();
    _dataPath = Storage::DataPath();
    _access = Storage::CurrentAccess();
    // The player's settings (sound, colours) go along; nothing comes back.
    const std::optional<std::vector<uint8_t>> settings =
        Storage::ReadFile(SaveManager::GetSaveDataPath());
    Storage::SetAccess(Access::READ_WRITE);
    Storage::SetDataPath(_folder->path);
    if (settings) {
        Storage::ReplaceFile(SaveManager::GetSaveDataPath(), *settings);
    }
    if (SaveManager::Instance != nullptr) {
        SaveManager::Instance->Reload();
    }
    // The watched game's end is no score of the player's: no board, no analytics.
    _services = platform::Services::Current();
    platform::Services::Set quiet = _services;
    quiet.games.reset();
    quiet.analytics.reset();
    quiet.publisher.reset();
    quiet.adMediation.reset();
    quiet.attribution.reset();
    platform::Services::Install(std::move(quiet));
    GameSeed::PlayOnce(record.Seed);
    _gameSeen = false;
    _shown = 0;
    _player.emplace(record, _moves);
}

void Watcher::End() {
    // Whatever the replay's game writes on leaving stays in the replay's folder.
    platform::SceneManager::LoadSceneNow(static_cast<int>(Enums::Scene::TITLE));
    platform::SaveWriter::Flush();
    platform::Input::CancelAll();
    Storage::SetDataPath(_dataPath);
    Storage::SetAccess(_access);
    platform::Services::Install(std::move(_services));
    _services = {};
    GameSeed::ClearOnce();
    if (SaveManager::Instance != nullptr) {
        SaveManager::Instance->Reload();
    }
    _player.reset();
    _folder.reset();
}

void Watcher::Step() {
    if (_pending && !_player) {
        Begin();
        return;
    }
    if (!_player) {
        return;
    }
    if (platform::Input::GetKeyDown(platform::Key::ESCAPE) ||
        platform::Input::GetKeyDown(platform::Key::BACK)) {
        End();
        return;
    }
    // A game of the replay's that is gone again was left by one of its own buttons.
    if (GameManager::Instance != nullptr) {
        _gameSeen = true;
    } else if (_gameSeen) {
        End();
        return;
    }
    _player->Step();
    if (!_player->Done()) {
        return;
    }
    if (!_player->Failure().empty()) {
        _failure = _player->Failure();
        platform::Log::Line("the replay stops: " + _failure);
        End();
    } else if (++_shown >= END_FRAMES) {
        End();
    }
}

}  // namespace app
