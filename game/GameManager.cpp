// The state stack with its re-entrant broadcast, the score, the palette and leaving the scene.
#include "game/GameManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/Board.h"
#include "game/Const.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameSeed.h"
#include "game/Rules.h"
#include "persistence/RecordStore.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/scene/Singleton.h"
#include "services/AnalyticsManager.h"
#include "services/SoundManager.h"
#include "ui/Transition.h"
#include "ui/UI.h"

using Enums::State;

namespace {

void TraceState(const char* op, State state) {
    if (platform::Trace::Enabled()) {
        platform::Trace::Emit(std::string("{\"trace\":\"state\",\"op\":\"") + op +
                              "\",\"state\":\"" + std::string(Enums::Name(state)) + "\"}");
    }
}

}  // namespace

void GameManager::Awake() {
    _active = platform::ClaimInstance(Instance, this);
}

void GameManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void GameManager::Start() {}

State GameManager::GetCurrentState() const {
    return States.empty() ? State::UNKNOWN : States.back();
}

void GameManager::AddState(State state) {
    States.push_back(state);
    TraceState("push", state);
    StartState();
}

void GameManager::AddStates(std::vector<State>& states) {
    std::reverse(states.begin(), states.end());
    for (const State s : states) {
        States.push_back(s);
        TraceState("push", s);
    }
    StartState();
}

void GameManager::CompleteState(State state) {
    if (States.empty() || States.back() != state) {
        return;  // late or repeated completions change nothing
    }
    EndState(state);
    // The end hooks may have moved the stack on; pop exactly the state that ended.
    const auto it = std::find(States.rbegin(), States.rend(), state);
    if (it != States.rend()) {
        States.erase(std::next(it).base());
    }
    TraceState("pop", state);
    StartState();
}

void GameManager::StartState() {
    if (States.empty()) {
        return;
    }
    const State s = States.back();
    TraceState("start", s);
    if (s == State::LOAD_SCENE) {
        platform::SceneManager::LoadScene(static_cast<int>(_pendingScene));
    } else if (s == State::PLAY) {
        TargetDice = nullptr;
        ScoreMultiplier = 1;
    } else if (s == State::GAME_OVER && HasRecord) {
        RecordStore::Keep(GameRecord);
    }
    // A hook may start the next state inside this broadcast; the rest still hear `s`.
    if (UI::Instance != nullptr) {
        UI::Instance->OnStateStart(s);
    }
    if (Deck::Instance != nullptr) {
        Deck::Instance->OnStateStart(s);
    }
    if (Board::Instance != nullptr) {
        Board::Instance->OnStateStart(s);
    }
    if (DicePooler::Instance != nullptr) {
        for (Dice* d : DicePooler::Instance->GetActive()) {
            d->OnStateStart(s);
        }
    }
}

void GameManager::EndState(State state) {
    TraceState("end", state);
    if (UI::Instance != nullptr) {
        UI::Instance->OnStateEnd(state);
    }
    if (Deck::Instance != nullptr) {
        Deck::Instance->OnStateEnd(state);
    }
    if (Board::Instance != nullptr) {
        Board::Instance->OnStateEnd(state);
    }
    if (DicePooler::Instance != nullptr) {
        for (Dice* d : DicePooler::Instance->GetActive()) {
            d->OnStateEnd(state);
        }
    }
}

bool GameManager::BeforeFirstUpdate() {
    if (!_active) {
        return false;
    }
    // The opening, once every object of the scene has started, in four steps. A load over frames
    // runs them under the closed curtain, ahead of the first frame; the curtain starts to rise on
    // the first Update either way.
    const SessionManager* session = SessionManager::Instance;
    switch (_openingStep++) {
        case 0:
            _resumed = session != nullptr && session->HasSession && session->Data;
            ApplyColorblind();
            platform::Audio::SetMusicVolume(Const::MUSIC_VOL);
            if (SoundManager::Instance != nullptr) {
                SoundManager::Instance->PlayGameMusic();
            }
            return true;
        case 1:
            if (AnalyticsManager::Instance != nullptr) {
                AnalyticsManager::Instance->RecordGameStart();
            }
            return true;
        case 2:
            if (_resumed) {
                ResumeRecord();
                Score = session->Data->Score;
                if (Deck::Instance != nullptr) {
                    Deck::Instance->SetRerolls(session->Data->Rerolls);
                }
            } else {
                if (Deck::Instance != nullptr) {
                    Deck::Instance->SetRerolls(Const::REROLL_REWARD);
                }
                StartNewRecord();
            }
            return true;
        default:
            break;
    }
    // Only the first state starts now, and no one acts on WAIT_FOR_TRANSITION's start: the rest
    // follow once the curtain is up.
    if (_resumed) {
        // A game is stored before its clear is scored and before it is found lost, so a
        // resumed one runs the checks that follow a placement once its board and deck are
        // back: a full line goes with its points, a game with nothing left to do ends.
        AddStates({State::WAIT_FOR_TRANSITION, State::SHOW_GAME, State::CHECK_ROLL,
                   State::CHECK_CLEAR, State::CHECK_ROLL, State::CHECK_LOSE, State::PLAY});
    } else {
        AddStates({State::WAIT_FOR_TRANSITION, State::SHOW_GAME, State::CHECK_ROLL, State::PLAY});
    }
    return false;
}

void GameManager::Update() {
    if (!_active) {
        return;
    }
    if (!_opened) {
        _opened = true;
        if (Transition::Instance != nullptr && Transition::Instance->IsShown) {
            Transition::Instance->Hide();
        }
    }
    if (GetCurrentState() == State::WAIT_FOR_TRANSITION &&
        (Transition::Instance == nullptr || !Transition::Instance->IsMoving)) {
        CompleteState(State::WAIT_FOR_TRANSITION);
    }
}

void GameManager::StartDragging(Dice* target) {
    TargetDice = target;
    AddStates({State::DRAG_DICE, State::DROP_DICE, State::CHECK_CLEAR, State::CHECK_ROLL,
               State::CHECK_LOSE});
}

void GameManager::StartNewRecord() {
    GameRecord = Record{Rules::RULES_VERSION, GameSeed::Next(), {}};
    DiceStream.Seed(GameRecord.Seed);
    HasRecord = true;
}

void GameManager::ResumeRecord() {
    const std::optional<Record> stored = RecordStore::LoadRunning();
    const std::optional<RecordStore::ResumePoint> point =
        stored ? RecordStore::Resume(*stored, *SessionManager::Instance->Data) : std::nullopt;
    if (point) {
        GameRecord = point->record;
        DiceStream = point->dice;
        HasRecord = true;
        return;
    }
    // The dice still need a stream; the game goes on, but it can no longer be replayed.
    StartNewRecord();
    HasRecord = false;
    RecordStore::RemoveRunning();
    platform::Log::Line(stored ? "record.dat does not lead to the stored game; it goes on without "
                                 "a record"
                               : "the stored game has no record; it goes on without one");
}

void GameManager::RecordMove(const Move& move) {
    GameRecord.Moves.push_back(move);
}

void GameManager::ReduceCountdown() {
    if (DicePooler::Instance == nullptr) {
        return;
    }
    const std::vector<Dice*> countdown = DicePooler::Instance->GetPlacedCountdown();
    if (countdown.empty()) {
        return;
    }
    bool anyLeft = false;
    for (Dice* d : countdown) {
        d->ReduceCountdown();
        anyLeft = anyLeft || d->Value > 0;
    }
    if (anyLeft && SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayTick();
    }
}

void GameManager::IncrementScore(int value) {
    // Held at the cap (and the floor of int): the score never wraps, and a game at the cap is
    // still one its next launch resumes.
    Score = Rules::AddScore(Score, value, ScoreMultiplier);
    if (UI::Instance != nullptr) {
        UI::Instance->RefreshScore();
    }
}

void GameManager::ApplyColorblind() {
    const bool colorblind =
        SaveManager::Instance != nullptr && SaveManager::Instance->Data.Colorblind;
    Palette = colorblind ? Enums::Palette::COLORBLIND : Enums::Palette::DEFAULT;
    if (DicePooler::Instance != nullptr) {
        for (Dice* d : DicePooler::Instance->GetActive()) {
            d->Render();
        }
    }
}

void GameManager::LoadScene(Enums::Scene scene) {
    _pendingScene = scene;
    if (Transition::Instance != nullptr) {
        Transition::Instance->Show();
    }
    AddStates({State::WAIT_FOR_TRANSITION, State::LOAD_SCENE});
}
