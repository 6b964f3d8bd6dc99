// Deck slots, rolls, restores and rerolls.
#include "game/Deck.h"

#include <algorithm>

#include "game/Const.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/DiceStand.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "persistence/SessionManager.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/ColorUtil.h"
#include "presentation/ScreenMeasures.h"
#include "services/SoundManager.h"
#include "ui/UIButton.h"

using Enums::State;
using platform::Vec3;

namespace {

// The stands' centres below the deck's row, their pictures' half height and full width, and
// the share of a slot's pitch a stand may take.
constexpr float STAND_Y = -1.15f;
constexpr float STAND_HALF_HEIGHT = 0.75f;
constexpr float STAND_WIDTH = 1.2f;
constexpr float STAND_PITCH_SHARE = 0.86f;
// The shown reroll button's place below the deck's row: its side's lower edge 0.15 above the
// safe area's bottom edge, its face just under the stands' plates.
constexpr float REROLL_BUTTON_Y = -1.3f;

}  // namespace

void Deck::Awake() {
    _active = platform::ClaimInstance(Instance, this);
    if (!_active) {
        return;
    }
    // Lower than the stands' row, on the step in front of their feet, so the button reads as
    // standing in front of the stands and leaves their plates and the dice on them in view.
    _rerollButtonShown = {0.0f, REROLL_BUTTON_Y, 0.0f};
    _rerollButtonHidden = {0.0f, -3.15f, 0.0f};
    if (UIButtonPrefab) {
        platform::GameObject* button =
            platform::Scene::Instantiate(UIButtonPrefab, &GetGameObject());
        button->GetTransform().SetLocalPosition(_rerollButtonHidden);
        _rerollButton = button->GetComponent<UIButton>();
    }
    if (_rerollButton != nullptr) {
        _rerollButton->SetColor(Util::HexToColor("#1D9ACA"));
        _rerollButton->SetCallback([this] { RerollDice(); });
    }
    AdjustRerolls(0);
}

void Deck::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void Deck::Start() {
    // The deck and its reroll button stand on the safe area's bottom edge, above a home-indicator
    // band; hidden, the button waits below the screen itself.
    const float y = Util::GetSafeBottomInUnits() + 1.9f;
    GetTransform().SetLocalPosition({0.0f, y, 0.0f});
    _rerollButtonHidden = {0.0f, -Util::GetScreenHeightInUnits() / 2.0f - 1.25f - y, 0.0f};
    if (_rerollButton != nullptr) {
        _rerollButton->GetTransform().SetLocalPosition(_rerollButtonHidden);
    }
}

int Deck::GetDiceCount() const {
    return Rules::DeckSize(GameManager::Instance != nullptr ? GameManager::Instance->Score : 0);
}

float Deck::GetXPosition(int i) const {
    return Rules::SlotX(i, GetDiceCount(), Util::GetScreenWidthInUnits());
}

void Deck::RefreshButtonText() {
    if (_rerollButton != nullptr) {
        _rerollButton->SetText("Reroll (" + std::to_string(Rerolls) + ")");
    }
}

void Deck::SetRerolls(int value) {
    Rerolls = value;
    RefreshButtonText();
}

void Deck::AdjustRerolls(int value) {
    Rerolls += value;
    RefreshButtonText();
}

void Deck::OnStateStart(State state) {
    switch (state) {
        case State::PLAY:
            UpdateRerollButton();
            break;
        case State::CHECK_STANDS:
            CheckStands();
            break;
        case State::UPDATE_STANDS:
            UpdateStands();
            break;
        case State::CHECK_ROLL:
            CheckRoll();
            break;
        case State::ROLL_DICE:
            RollDice();
            break;
        case State::PAUSED:
            // It steps down out of sight under the pause menu, whose buttons stand where it
            // stands; PLAY starting again brings it back.
            if (_rerollButton != nullptr) {
                _rerollButton->DisableTouch();
                _rerollButton->MoveTo(_rerollButtonHidden, Const::REROLL_BUTTON_MOVE_TIME,
                                      Enums::EasingMethod::QUADRATIC_IN);
            }
            break;
        case State::GAME_OVER:
            if (_rerollButton != nullptr) {
                _rerollButton->GetGameObject().SetActive(false);
            }
            break;
        default:
            break;
    }
}

void Deck::Update() {
    if (!_active || GameManager::Instance == nullptr) {
        return;
    }
    const State s = GameManager::Instance->GetCurrentState();
    if (s == State::ROLL_DICE && DicePooler::Instance != nullptr &&
        DicePooler::Instance->GetAppearing().empty()) {
        GameManager::Instance->CompleteState(State::ROLL_DICE);
    } else if (s == State::UPDATE_STANDS &&
               std::none_of(_stands.begin(), _stands.end(),
                            [](const DiceStand* st) { return st->IsMoving; })) {
        GameManager::Instance->CompleteState(State::UPDATE_STANDS);
    }
}

void Deck::CheckRoll() {
    if (DicePooler::Instance != nullptr && !DicePooler::Instance->GetUnplaced().empty()) {
        GameManager::Instance->CompleteState(State::CHECK_ROLL);
        return;
    }
    SessionManager* session = SessionManager::Instance;
    if (session != nullptr && session->HasSession &&
        (!session->Data || session->Data->Unplaced.empty())) {
        // A game stored with its deck used up has nothing to put back. The checks that follow a
        // resume roll the new deck after any clear, for the score it makes, as after the
        // placement that emptied it.
        session->HasSession = false;
        GameManager::Instance->CompleteState(State::CHECK_ROLL);
        return;
    }
    GameManager::Instance->AddStates({State::CHECK_STANDS, State::ROLL_DICE});
}

void Deck::CheckStands() {
    if (GetDiceCount() == static_cast<int>(_stands.size())) {
        GameManager::Instance->CompleteState(State::CHECK_STANDS);
        return;
    }
    GameManager::Instance->AddState(State::UPDATE_STANDS);
}

void Deck::FitStand(DiceStand* stand) const {
    // Narrower than the slots' pitch, so six plates never merge into one shelf; the column
    // reaches the screen's bottom edge whatever the safe area leaves below the deck.
    const int n = GetDiceCount();
    const float pitch = (Util::GetScreenWidthInUnits() + 0.5f) / static_cast<float>(n + 1);
    const float top = GetTransform().Position().y + STAND_Y + STAND_HALF_HEIGHT;
    stand->Fit(std::min(STAND_WIDTH, STAND_PITCH_SHARE * pitch),
               top + Util::GetScreenHeightInUnits() / 2.0f + 0.1f);
}

void Deck::UpdateStands() {
    const int n = GetDiceCount();
    for (size_t i = 0; i < _stands.size(); ++i) {
        _stands[i]->MoveToX(GetXPosition(static_cast<int>(i)), Const::DICE_APPEAR_DELAY * i);
        FitStand(_stands[i]);
    }
    for (int i = static_cast<int>(_stands.size()); i < n; ++i) {
        if (!DiceStandPrefab) {
            break;
        }
        platform::GameObject* o = platform::Scene::Instantiate(DiceStandPrefab, &GetGameObject());
        auto* stand = o->GetComponent<DiceStand>();
        stand->Init({GetXPosition(i), STAND_Y, 0.0f},
                    Const::DICE_APPEAR_DELAY * static_cast<float>(i));
        FitStand(stand);
        _stands.push_back(stand);
    }
}

void Deck::RollDice() {
    const float y = GetTransform().Position().y;
    SessionManager* session = SessionManager::Instance;
    if (session != nullptr && session->HasSession) {
        if (session->Data) {
            for (const UnplacedState& u : session->Data->Unplaced) {
                Dice* dice = DicePooler::Instance->GetDice();
                dice->AppearUnplaced(u.DeckIndex, {GetXPosition(u.DeckIndex), y, 0.0f}, u.DiceValue,
                                     u.DiceColor);
            }
        }
        session->HasSession = false;  // every later roll is fresh
    } else {
        std::vector<Rules::Face> onBoard;
        for (const Dice* d : DicePooler::Instance->GetPlaced()) {
            onBoard.push_back({d->Color, d->Value});
        }
        // The whole deck is rolled at once from the dice's own stream; the dice only show it.
        const std::vector<Rules::Roll> rolls = Rules::RollDeck(
            GameManager::Instance->DiceStream, GameManager::Instance->Score, onBoard);
        for (size_t i = 0; i < rolls.size(); ++i) {
            const Rules::Roll& roll = rolls[i];
            if (roll.noFreeFace) {
                platform::Log::Line("no free face after " + std::to_string(roll.draws) +
                                    " draws; keeping " + std::string(Enums::Name(roll.face.color)) +
                                    " " + std::to_string(roll.face.value));
            }
            const int slot = static_cast<int>(i);
            Dice* dice = DicePooler::Instance->GetDice();
            dice->Appear(slot, {GetXPosition(slot), y, 0.0f},
                         Const::DICE_APPEAR_DELAY * static_cast<float>(slot), roll.face);
        }
    }
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayRoll();
    }
}

void Deck::RerollDice() {
    if (GameManager::Instance == nullptr ||
        GameManager::Instance->GetCurrentState() != State::PLAY) {
        return;
    }
    GameManager::Instance->RecordMove(Move::Reroll());
    AdjustRerolls(-1);
    if (_rerollButton != nullptr) {
        _rerollButton->DisableTouch();
    }
    const std::vector<Dice*> deck = DicePooler::Instance->GetUnplaced();
    for (size_t i = 0; i < deck.size(); ++i) {
        deck[i]->QueueShatter(Const::DICE_SHATTER_DELAY * static_cast<float>(i + 1), false);
    }
    GameManager::Instance->AddStates(
        {State::WAIT_FOR_SHATTER, State::CHECK_ROLL, State::CHECK_LOSE});
}

void Deck::UpdateRerollButton() {
    if (_rerollButton == nullptr) {
        return;
    }
    if (Rerolls >= 1) {
        _rerollButton->EnableTouch();
        _rerollButton->MoveTo(_rerollButtonShown, Const::REROLL_BUTTON_MOVE_TIME,
                              Enums::EasingMethod::BACK_OUT);
    } else {
        _rerollButton->DisableTouch();
        _rerollButton->MoveTo(_rerollButtonHidden, Const::REROLL_BUTTON_MOVE_TIME,
                              Enums::EasingMethod::QUADRATIC_IN);
    }
}
