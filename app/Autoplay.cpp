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
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "ui/UIButton.h"

using Enums::State;
using platform::Vec3;

namespace app {
namespace {

constexpr int kMoveSteps = 8;
constexpr long long kFinger = 7;
enum Phase { DOWN, MOVE, UP };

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
    if (_limit && _placements >= *_limit && !_gesture) {
        return true;
    }
    return GameManager::Instance != nullptr &&
           GameManager::Instance->GetCurrentState() == State::GAME_OVER;
}

void Autoplay::Feed(Vec3 world, int phase) {
    const platform::Camera* camera = platform::Camera::Main();
    const Vec3 screen = camera != nullptr ? camera->WorldToScreenPoint(world) : world;
    switch (phase) {
        case DOWN:
            platform::Input::FingerDown(kFinger, screen);
            platform::Input::MouseButton(true, screen);
            break;
        case MOVE:
            platform::Input::FingerMove(kFinger, screen);
            platform::Input::MouseMove(screen);
            break;
        default:
            platform::Input::FingerUp(kFinger, screen);
            platform::Input::MouseButton(false, screen);
            break;
    }
}

void Autoplay::Plan() {
    if (GameManager::Instance == nullptr &&
        platform::SceneManager::ActiveSceneIndex() == static_cast<int>(Enums::Scene::TITLE)) {
        // On the title screen the bot starts a game, once the screen has been seen a moment.
        constexpr int kTitleFrames = 60;
        std::string error;
        if (++_titleFrames >= kTitleFrames) {
            if (const auto at = Probe::ResolveTarget("button:Play", error)) {
                _gesture = Gesture{{*at, *at}, 0, false};
                _titleFrames = -600;  // do not tap again while the curtain closes
            }
        }
        return;
    }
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
                if (value > best.value) {
                    best = {d, x, y, value};
                }
            }
        }
    }
    Gesture g;
    if (best.dice != nullptr) {
        const Vec3 from = best.dice->GetTransform().Position();
        // The die is held 0.4 units above the finger: aim the finger below the space's centre.
        const Vec3 to = Board::Instance->GetDicePosition(
                            {static_cast<float>(best.x), static_cast<float>(best.y), 0.0f}) -
                        Vec3{0.0f, 0.4f, 0.0f};
        g.points.push_back(from);
        for (int i = 1; i <= kMoveSteps; ++i) {
            g.points.push_back(Vec3::Lerp(from, to, static_cast<float>(i) / kMoveSteps));
        }
        g.points.push_back(to);
        g.placement = true;
    } else if (Deck::Instance != nullptr && Deck::Instance->Rerolls > 0 &&
               Deck::Instance->RerollButton() != nullptr) {
        const Vec3 at = Deck::Instance->RerollButton()->GetTransform().Position();
        g.points = {at, at};
        ++_rerolls;
    } else {
        return;
    }
    _gesture = g;
}

void Autoplay::Step() {
    const bool over = GameManager::Instance != nullptr &&
                      GameManager::Instance->GetCurrentState() == State::GAME_OVER;
    if (_restart && over && !_gesture) {
        // Let the game-over screen be read, then tap "Try Again".
        constexpr int kReadFrames = 240;
        if (++_overFrames == kReadFrames) {
            std::string error;
            if (const auto at = Probe::ResolveTarget("button:Try Again", error)) {
                _gesture = Gesture{{*at, *at}, 0, false};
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
    Gesture& g = *_gesture;
    const size_t i = g.next++;
    Feed(g.points[i], i == 0 ? DOWN : (i + 1 == g.points.size() ? UP : MOVE));
    if (g.next == g.points.size()) {
        if (g.placement) {
            ++_placements;
        }
        _gesture.reset();
    }
}

}  // namespace app
