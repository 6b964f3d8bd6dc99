// The record's moves, one gesture each.
#include "app/ReplayPlayer.h"

#include "app/Probe.h"
#include "game/Board.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "ui/UIButton.h"

using Enums::State;
using platform::Vec3;

namespace app {
namespace {

constexpr long long kFinger = 9;
// A move the game has not taken after this many tries will not be taken.
constexpr int kMaxTries = 5;

bool AtRest() {
    return GameManager::Instance != nullptr && DicePooler::Instance != nullptr &&
           GameManager::Instance->GetCurrentState() == State::PLAY &&
           DicePooler::Instance->GetAppearing().empty();
}

}  // namespace

ReplayPlayer::ReplayPlayer(Record record, size_t moves)
    : _record(std::move(record)), _moves(std::min(moves, _record.Moves.size())) {}

bool ReplayPlayer::Done() const {
    if (!_failure.empty()) {
        return true;
    }
    if (GameManager::Instance == nullptr || _gesture ||
        GameManager::Instance->GameRecord.Moves.size() < _moves) {
        return false;
    }
    return GameManager::Instance->GetCurrentState() == State::GAME_OVER || AtRest();
}

void ReplayPlayer::Plan() {
    if (GameManager::Instance == nullptr) {
        // The title: the game starts once the screen has been seen a moment.
        if (platform::SceneManager::ActiveSceneIndex() == static_cast<int>(Enums::Scene::TITLE) &&
            ++_titleFrames >= LOOK_FRAMES) {
            std::string error;
            if (const auto at = Probe::ResolveTarget("button:Play", error)) {
                _gesture = Gesture::Tap(*at);
                _titleFrames = -600;  // not again while the curtain closes
            }
        }
        return;
    }
    if (_next >= _moves || !AtRest()) {
        _waited = 0;
        return;
    }
    // A move counts once the game has it in its own record.
    const size_t made = GameManager::Instance->GameRecord.Moves.size();
    if (made > _next) {
        // A drag that ended on another space than the record's would play another game.
        if (GameManager::Instance->GameRecord.Moves[_next] != _record.Moves[_next]) {
            _failure =
                "the game took another move than the record's move " + std::to_string(_next + 1);
            return;
        }
        _next = made;
        _tries = 0;
        return;
    }
    if (++_waited < LOOK_FRAMES) {
        return;
    }
    _waited = 0;
    if (++_tries > kMaxTries) {
        _failure = "the game did not take move " + std::to_string(_next + 1);
        return;
    }
    const Move& move = _record.Moves[_next];
    if (move.kind == Move::Kind::REROLL) {
        if (Deck::Instance != nullptr && Deck::Instance->RerollButton() != nullptr) {
            _gesture = Gesture::Tap(Deck::Instance->RerollButton()->GetTransform().Position());
        }
        return;
    }
    const Dice* die = nullptr;
    for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
        if (d->DeckIndex == move.slot) {
            die = d;
        }
    }
    if (die == nullptr || Board::Instance == nullptr) {
        _failure = "move " + std::to_string(_next + 1) + " names deck slot " +
                   std::to_string(move.slot) + ", which holds no die";
        return;
    }
    _gesture = Gesture::DragToSpace(die->GetTransform().Position(), move.x, move.y);
}

void ReplayPlayer::Step() {
    if (!_failure.empty()) {
        return;
    }
    if (!_gesture) {
        Plan();
        if (!_gesture) {
            return;
        }
    }
    if (_gesture->Step(kFinger)) {
        _gesture.reset();
    }
}

}  // namespace app
