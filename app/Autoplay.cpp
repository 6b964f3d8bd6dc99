// A simple strategy: prefer placements that complete lines and special moves, then those that
// keep the board open for the rest of the deck; reroll when nothing fits.
#include "app/Autoplay.h"

#include <string>

#include <algorithm>

#include "app/Probe.h"
#include "game/Board.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "ui/UIButton.h"

using Enums::State;
using platform::Vec3;

namespace app {
namespace {

// Plays the game through touch gestures, one step per call. Step carries on the gesture in
// progress, or asks Plan for a new one and starts it in the same call. Plan tries each unplaced
// die on the 16 spaces, scores the legal placements with Evaluate, and falls back to a reroll when
// none fits. The optional _gesture is the shared state: while it is set nothing new is planned,
// and _placing tells Step whether its end counts as a placement.
constexpr long long kFinger = 7;

// Scores are zero or more, so the starting value of -1 lets the first legal placement win even
// with a score of 0. A null dice means that nothing fits.
struct Choice {
    const Dice* dice = nullptr;
    int x = 0, y = 0;
    int value = -1;
};

// How good it is to put `face` on (x, y), for a board record and the rest of the deck.
int Evaluate(std::vector<BoardState> record, int x, int y, Rules::Face face,
             const std::vector<Rules::Face>& others) {
    const std::string key = Rules::PositionKey(static_cast<float>(x), static_cast<float>(y));
    for (BoardState& s : record) {
        if (s.Key == key) {
            s = BoardState{key, true, face.color, face.value};
        }
    }
    int value = 0;
    const auto cleared = Rules::FullLineSpaces(record);
    if (!cleared.empty()) {
        // Faces are collected before the spaces are emptied, because emptying wipes the colour and
        // value that the special move is judged by.
        std::vector<Rules::Face> faces;
        for (const auto& [cx, cy] : cleared) {
            const BoardState* s = Rules::Find(
                record, Rules::PositionKey(static_cast<float>(cx), static_cast<float>(cy)));
            faces.push_back({s->DiceColor, s->DiceValue});
        }
        value += 100 * static_cast<int>(cleared.size());
        if (Rules::SpecialMoveOf(faces, false) != Enums::SpecialMoves::NONE) {
            value += 80;
        }
        // The lines are emptied before the count below, so it sees the board as it will be after
        // they shatter.
        for (const auto& [cx, cy] : cleared) {
            for (BoardState& s : record) {
                if (s.Key == Rules::PositionKey(static_cast<float>(cx), static_cast<float>(cy))) {
                    s = BoardState{s.Key, false, Enums::DiceColor::NONE, 0};
                }
            }
        }
    }
    // Keep the board open: count where the rest of the deck could still go.
    for (const Rules::Face& other : others) {
        for (int bx = 1; bx <= 4; ++bx) {
            for (int by = 1; by <= 4; ++by) {
                value += Rules::CanPlace(record, bx, by, other.color, other.value) ? 1 : 0;
            }
        }
    }
    return value;
}

}  // namespace

bool Autoplay::Done() const {
    if (_restart) {
        return false;
    }
    // Reaching the limit counts only once no gesture is in progress. Without a limit, only the end
    // of the game makes the bot done, and with restarting on it is never done.
    if (_limit && _placements >= *_limit && !_gesture) {
        return true;
    }
    return GameManager::Instance != nullptr &&
           GameManager::Instance->GetCurrentState() == State::GAME_OVER;
}

void Autoplay::Plan() {
    if (GameManager::Instance == nullptr &&
        platform::SceneManager::ActiveSceneIndex() == static_cast<int>(Enums::Scene::TITLE)) {
        // On the title screen the bot starts a game, once the screen has been seen a moment.
        constexpr int kTitleFrames = 60;
        std::string error;
        // The first tap comes on the 60th call. Setting the count to -600 then puts the next try
        // 660 calls later. If the button is not found, the count stays put above the threshold and
        // each further call tries again.
        if (++_titleFrames >= kTitleFrames) {
            if (const auto at = Probe::ResolveTarget("button:Play", error)) {
                _gesture = Gesture::Tap(*at);
                _placing = false;
                _titleFrames = -600;  // do not tap again while the curtain closes
            }
        }
        return;
    }
    // Dice still appearing hold the plan back, so a choice is made only in the play state and with
    // the deck settled.
    if (GameManager::Instance == nullptr || Board::Instance == nullptr ||
        DicePooler::Instance == nullptr ||
        GameManager::Instance->GetCurrentState() != State::PLAY ||
        !DicePooler::Instance->GetAppearing().empty()) {
        return;
    }
    if (_limit && _placements >= *_limit) {
        return;
    }
    const auto& record = Board::Instance->State();
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    Choice best;
    for (const Dice* d : deck) {
        std::vector<Rules::Face> others;
        for (const Dice* o : deck) {
            if (o != d) {
                others.push_back({o->Color, o->Value});
            }
        }
        for (int x = 1; x <= 4; ++x) {
            for (int y = 1; y <= 4; ++y) {
                if (!Rules::CanPlace(record, x, y, d->Color, d->Value)) {
                    continue;
                }
                const int value = Evaluate(record, x, y, {d->Color, d->Value}, others);
                // The strict comparison keeps the first of equal scores: the earlier die in the
                // deck, then the lower x, then the lower y.
                if (value > best.value) {
                    best = {d, x, y, value};
                }
            }
        }
    }
    if (best.dice != nullptr) {
        _gesture = Gesture::DragToSpace(best.dice->GetTransform().Position(), best.x, best.y);
        // A reroll is spent only when no die fits anywhere. With no rerolls left either, _gesture
        // stays empty and Step feeds nothing in this frame.
        _placing = true;
    } else if (Deck::Instance != nullptr && Deck::Instance->Rerolls > 0 &&
               Deck::Instance->RerollButton() != nullptr) {
        _gesture = Gesture::Tap(Deck::Instance->RerollButton()->GetTransform().Position());
        _placing = false;
        ++_rerolls;
    }
}

void Autoplay::Step() {
    const bool over = GameManager::Instance != nullptr &&
                      GameManager::Instance->GetCurrentState() == State::GAME_OVER;
    // Waits 240 calls, about four seconds at 60 frames a second. The count returns to 0 with the
    // tap, so the next game over is shown for as long.
    if (_restart && over && !_gesture) {
        // Let the game-over screen be read, then tap "Try Again".
        constexpr int kReadFrames = 240;
        if (++_overFrames == kReadFrames) {
            std::string error;
            if (const auto at = Probe::ResolveTarget("button:Try Again", error)) {
                _gesture = Gesture::Tap(*at);
                _placing = false;
                _overFrames = 0;
            }
        }
    }
    if (!_gesture) {
        Plan();
        if (!_gesture) {
            return;
        }
    }
    // A placement is counted when its gesture ends and not when it is planned. Clearing the
    // gesture lets the next call plan again.
    if (_gesture->Step(kFinger)) {
        if (_placing) {
            ++_placements;
        }
        _gesture.reset();
    }
}

}  // namespace app
