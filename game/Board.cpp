// The board: layout, record, rule, drop zones, slide-in, clears and the lose check.
#include "game/Board.h"

#include <algorithm>
#include <cmath>

#include "game/Const.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "persistence/RecordStore.h"
#include "persistence/SessionManager.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/BoardSpace.h"
#include "presentation/ScreenMeasures.h"
#include "ui/Easing.h"
#include "ui/UI.h"

using Enums::DiceColor;

using platform::Vec3;

namespace {

// Falls back to UNKNOWN while no game manager exists. No branch in Update, CheckClear or CheckLose
// matches UNKNOWN, so once one of them has matched a state, GameManager::Instance is known to be
// set and is used there without another check.
Enums::State Current() {
    return GameManager::Instance != nullptr ? GameManager::Instance->GetCurrentState()
                                            : Enums::State::UNKNOWN;
}

bool Resuming() {
    return SessionManager::Instance != nullptr && SessionManager::Instance->HasSession;
}

}  // namespace

// Keeps the result of the claim in _active, which Start and Update test first: a board that did
// not get the instance builds no spaces and drives no state.
void Board::Awake() {
    _active = platform::ClaimInstance(Instance, this);
}

void Board::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

int Board::GetBoardSize() {
    return Const::BOARD_SIZE;
}

std::string Board::GetPositionKey(int x, int y) {
    return Rules::PositionKey(static_cast<float>(x), static_cast<float>(y));
}

// The order matters: _offset is derived from _endPosition, and ApplySessionState comes last
// because it replaces the waiting position set here and needs _offset to place the saved dice.
void Board::Start() {
    if (!_active) {
        return;
    }
    // Spaces count from 1, so with the board at rest the centre of space (1, 1) is at -2.5 + 1 =
    // -1.5 on both axes.
    _endPosition = {-2.5f, -2.5f, 0.0f};
    // The board waits above the screen until it slides in.
    _startPosition = {-2.5f, Util::GetSafeScreenHeightInUnits() - 2.5f, 0.0f};
    GetTransform().SetLocalPosition(_startPosition);
    // Comes to (-2, -2), a whole number on each axis. The conversions below work from this resting
    // offset and not from the live transform, so they hold only once the board has slid in.
    _offset = _endPosition + Vec3{0.5f, 0.5f, 0.0f};
    for (int x = 1; x <= GetBoardSize(); ++x) {
        for (int y = 1; y <= GetBoardSize(); ++y) {
            platform::GameObject* space =
                BoardSpacePrefab ? platform::Scene::Instantiate(BoardSpacePrefab, &GetGameObject())
                                 : nullptr;
            if (space == nullptr) {
                continue;
            }
            space->GetTransform().SetLocalPosition(
                {static_cast<float>(x), static_cast<float>(y), 0.0f});
            // The BoardSpace pointer is stored even when the component is absent, which is why
            // each loop over _spaces tests it for null.
            _spaces.emplace_back(GetPositionKey(x, y), space->GetComponent<BoardSpace>());
        }
    }
    CreateBorder();
    CreateDemon();
    ApplySessionState();
}

// Puts a saved game back without the slide: the board goes straight to rest, since the dice are
// placed at resting coordinates. Does nothing without a session or its data. _state is not filled
// here; DoRefreshState rebuilds it from the placed dice.
void Board::ApplySessionState() {
    const SessionManager* session = SessionManager::Instance;
    if (session == nullptr || !session->HasSession || !session->Data) {
        return;
    }
    GetTransform().SetLocalPosition(_endPosition);
    for (const BoardState& s : session->Data->State) {
        if (!s.HasDice || DicePooler::Instance == nullptr) {
            continue;
        }
        // A saved key for space (1, 1) gives the die position 1 - 2 - 0.5 = -1.5 on each axis, the
        // centre of that space.
        const auto [x, y] = Rules::ParsePositionKey(s.Key);
        Dice* dice = DicePooler::Instance->GetDice();
        dice->AppearPlaced(GetDicePosition({static_cast<float>(x), static_cast<float>(y), 0.0f}),
                           s.DiceValue, s.DiceColor);
    }
}

// Lists the pieces first and instantiates them in one pass, as children of the board so that they
// slide with it. A piece whose prefab is unset is skipped.
void Board::CreateBorder() {
    struct Piece {
        const platform::Template* prefab;
        float x, y, angle;
        bool flipX, flipY;
    };
    // The frame runs one space outside the board on every side: from 0 to size + 1.
    const int size = GetBoardSize();
    const auto far = static_cast<float>(size + 1);
    std::vector<Piece> pieces;
    // The edge picture is used unturned along the top, so the bottom row takes a half turn and the
    // two sides a quarter turn each way.
    for (int i = 1; i <= size; ++i) {
        pieces.push_back({&BoardEdge, static_cast<float>(i), far, 0, false, false});
        pieces.push_back({&BoardEdge, static_cast<float>(i), 0, 180, false, false});
    }
    for (int i = 1; i <= size; ++i) {
        pieces.push_back({&BoardEdge, far, static_cast<float>(i), 270, false, false});
        pieces.push_back({&BoardEdge, 0, static_cast<float>(i), 90, false, false});
    }
    // The unturned corner picture belongs to the top left. The flip acts on the sprite before the
    // rotation: for the bottom left, flipping both ways points it to the bottom right, and 270
    // degrees then turns it to the bottom left.
    pieces.push_back({&BoardCorner, 0, far, 0, false, false});
    pieces.push_back({&BoardCorner, far, far, 0, true, false});
    pieces.push_back({&BoardCorner, far, 0, 90, false, true});
    pieces.push_back({&BoardCorner, 0, 0, 270, true, true});
    for (const Piece& p : pieces) {
        if (!*p.prefab) {
            continue;
        }
        platform::GameObject* o = platform::Scene::Instantiate(*p.prefab, &GetGameObject());
        o->GetTransform().SetLocalPosition({p.x, p.y, 0.0f});
        o->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, p.angle});
        // A mirrored piece is drawn with its picture flipped.
        for (auto* sprite : o->GetComponentsInChildren<platform::SpriteRenderer>(true)) {
            // Comparing with != toggles the prefab's own flip rather than overwriting it: a sprite
            // already flipped in the prefab ends up unflipped when the piece asks for a flip.
            sprite->SetFlipX(sprite->FlipX() != p.flipX);
            sprite->SetFlipY(sprite->FlipY() != p.flipY);
        }
    }
}

void Board::CreateDemon() {
    struct Part {
        const platform::Template* prefab;
        Vec3 world;
        float angle;
        bool flipHandY;
    };
    // Positions are world coordinates with the board at rest. The head at (0, 3.1) becomes local
    // (2.5, 5.6) once _endPosition is subtracted.
    const Part parts[] = {
        {&DemonHead, {0.0f, 3.1f, 0.0f}, 0.0f, false},
        {&DemonFeet, {0.0f, -3.0f, 0.0f}, 0.0f, false},
        {&DemonHand, {-1.5f, 2.5f, 0.0f}, 0.0f, false},
        {&DemonHand, {-2.5f, 0.0f, 0.0f}, 90.0f, false},
        {&DemonHand, {2.5f, 1.5f, 0.0f}, 270.0f, false},
        {&DemonHand, {2.5f, -1.5f, 0.0f}, 90.0f, true},
    };
    for (const Part& p : parts) {
        if (!*p.prefab) {
            continue;
        }
        platform::GameObject* o = platform::Scene::Instantiate(*p.prefab, &GetGameObject());
        // Placed where it belongs once the board rests, so it slides in with the board.
        o->GetTransform().SetLocalPosition(p.world - _endPosition);
        o->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, p.angle});
        // The flip goes to the sprite on the child named "Hand", not to the root; if that child or
        // its sprite is missing, the part stays as the prefab has it.
        if (p.flipHandY) {
            if (platform::GameObject* hand = o->FindChild("Hand")) {
                if (auto* sprite = hand->GetComponent<platform::SpriteRenderer>()) {
                    sprite->SetFlipY(!sprite->FlipY());
                }
            }
        }
    }
}

// Turns a world position into space numbers by rounding up: x = -1.2 gives -1 + 2 = 1. A point
// exactly on a line belongs to the lower space, so -1.0 is still space 1, while -2.0 gives 0,
// outside the board. Nothing is clamped here.
Vec3 Board::GetBoardPosition(Vec3 position) const {
    return {std::ceil(position.x) - _offset.x, std::ceil(position.y) - _offset.y, 0.0f};
}

// The inverse of GetBoardPosition, up to snapping: it returns the centre of the space, so 1 gives
// -1.5.
Vec3 Board::GetDicePosition(Vec3 boardPosition) const {
    return {boardPosition.x + _offset.x - 0.5f, boardPosition.y + _offset.y - 0.5f, 0.0f};
}

// Snaps a world position to the centre of its unit cell, -1.2 to -1.5. It does not check that the
// cell is on the board.
Vec3 Board::GetPlacePosition(Vec3 position) const {
    return {std::ceil(position.x) - 0.5f, std::ceil(position.y) - 0.5f, 0.0f};
}

// Answers from _state as of the last refresh, not from the dice themselves, so a die moved since
// then is not seen. No die means no placement.
bool Board::CanPlaceDice(int x, int y, const Dice* dice) const {
    return dice != nullptr && Rules::CanPlace(_state, x, y, dice->Color, dice->Value);
}

// The casts lose nothing, because both the rounded position and _offset are whole numbers.
bool Board::CanPlaceDice(Vec3 position, const Dice* dice) const {
    const Vec3 b = GetBoardPosition(position);
    return CanPlaceDice(static_cast<int>(b.x), static_cast<int>(b.y), dice);
}

void Board::Update() {
    if (!_active) {
        return;
    }
    const Enums::State s = Current();
    // Only y changes during the slide, as both ends share x = -2.5. On a screen 10 units high the
    // board starts at 7.5, and k = 0.5 puts it at 2.5.
    if (s == Enums::State::SHOW_GAME) {
        _showTime += platform::Time::DeltaTime();
        const float k =
            Easing::Lerp(_showTime / Const::SHOW_GAME_TIME, Enums::EasingMethod::BACK_OUT, 0.0f);
        GetTransform().SetLocalPosition(_startPosition + (_endPosition - _startPosition) * k);
        // The final position is set exactly, since the last frame usually runs past the end time
        // and the dice coordinates count on the board resting at _endPosition.
        if (_showTime >= Const::SHOW_GAME_TIME) {
            GetTransform().SetLocalPosition(_endPosition);
            GameManager::Instance->CompleteState(Enums::State::SHOW_GAME);
        }
    } else if (s == Enums::State::WAIT_FOR_SHATTER && DicePooler::Instance != nullptr &&
               DicePooler::Instance->GetShattering().empty()) {
        GameManager::Instance->CompleteState(Enums::State::WAIT_FOR_SHATTER);
    }
}

// The states that judge the board refresh _state before checking it, because the checks read that
// copy. DRAG_DICE does not refresh and marks the zones from the last one.
void Board::OnStateStart(Enums::State state) {
    switch (state) {
        case Enums::State::SHOW_GAME:
            // ApplySessionState has already put the board at rest, so a resumed game finishes this
            // state at once instead of sliding in.
            if (Resuming()) {
                GameManager::Instance->CompleteState(Enums::State::SHOW_GAME);
            }
            break;
        case Enums::State::PLAY:
            RefreshState();
            break;
        case Enums::State::DRAG_DICE:
            DisplayDropZones();
            break;
        case Enums::State::CHECK_CLEAR:
            RefreshState();
            CheckClear();
            break;
        case Enums::State::WAIT_FOR_SHATTER:
            ShatterPendingDice();
            break;
        case Enums::State::CHECK_LOSE:
            RefreshState();
            CheckLose();
            break;
        default:
            break;
    }
}

void Board::OnStateEnd(Enums::State state) {
    if (state == Enums::State::DRAG_DICE) {
        ClearDropZones();
    }
}

void Board::RefreshState() {
    DoRefreshState();
}

// Rebuilds _state from an empty record and the placed dice, then saves it together with the
// unplaced dice, score and rerolls. Each call therefore also writes the session.
void Board::DoRefreshState() {
    _state = Rules::EmptyRecord();
    std::vector<UnplacedState> unplaced;
    if (DicePooler::Instance != nullptr) {
        for (const Dice* d : DicePooler::Instance->GetPlaced()) {
            // Uses the die's target and not its current position, so a die still moving already
            // counts in the space it is heading for. A target outside the board matches no key and
            // is left out.
            const Vec3 b = GetBoardPosition(d->TargetPosition);
            const std::string key = Rules::PositionKey(b.x, b.y);
            for (BoardState& s : _state) {
                if (s.Key == key) {
                    s = BoardState{key, true, d->Color, d->Value};
                }
            }
        }
        for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
            unplaced.push_back(UnplacedState{d->DeckIndex, d->Color, d->Value});
        }
    }
    if (SessionManager::Instance != nullptr && GameManager::Instance != nullptr) {
        // The record first: should the game's own write not land, the record is a move ahead,
        // which a resume can undo; a record behind its game cannot be mended.
        if (GameManager::Instance->HasRecord && GameManager::Instance->Score > 0) {
            RecordStore::WriteRunning(GameManager::Instance->GameRecord);
        }
        SessionManager::Instance->WriteSession(
            GameManager::Instance->Score, Deck::Instance != nullptr ? Deck::Instance->Rerolls : 0,
            _state, unplaced);
    }
}

// With no target die CanPlaceDice is false everywhere, so every empty space gets marked.
void Board::DisplayDropZones() {
    const Dice* target =
        GameManager::Instance != nullptr ? GameManager::Instance->TargetDice : nullptr;
    for (const auto& [key, space] : _spaces) {
        if (space != nullptr) {
            const auto [x, y] = Rules::ParsePositionKey(key);
            // Only an empty space the die may not take is marked: a space holding a die needs
            // no mark to say so.
            const BoardState* b = Rules::Find(_state, key);
            space->DisplayDropZone((b != nullptr && b->HasDice) || CanPlaceDice(x, y, target));
        }
    }
}

void Board::ClearDropZones() {
    for (const auto& [key, space] : _spaces) {
        if (space != nullptr) {
            space->ClearDropZone();
            space->SetLanding(false);
        }
    }
}

// Sets every space on each call, so the highlight moves with the die and the previous one goes out
// without a separate clear. If the die may not be placed, no space is lit.
void Board::ShowLanding(Vec3 position, const Dice* dice) {
    const bool lands = CanPlaceDice(position, dice);
    const Vec3 b = GetBoardPosition(position);
    const std::string landing =
        lands ? GetPositionKey(static_cast<int>(b.x), static_cast<int>(b.y)) : std::string();
    for (const auto& [key, space] : _spaces) {
        if (space != nullptr) {
            space->SetLanding(key == landing);
        }
    }
}

Dice* Board::GetDiceAtPosition(Vec3 boardPosition) const {
    if (DicePooler::Instance == nullptr) {
        return nullptr;
    }
    const Vec3 centre = GetDicePosition(boardPosition);
    for (Dice* d : DicePooler::Instance->GetPlaced()) {
        // Compares squared distance, so 1e-10 means within 0.00001 units. This reads the live
        // position, unlike DoRefreshState: a die that has not yet arrived is not found.
        if ((d->GetTransform().Position() - centre).SqrMagnitude() < 1e-10f) {
            return d;
        }
    }
    return nullptr;
}

void Board::CheckClear() {
    if (Current() == Enums::State::CHECK_CLEAR) {
        DoCheckClear();
    }
}

// A clear-all die among the placed ones takes the whole board, with no full line needed. Otherwise
// the dice in full lines go, and only when there are none is CHECK_CLEAR completed here; ClearDice
// queues further states instead.
void Board::DoCheckClear() {
    if (DicePooler::Instance != nullptr && DicePooler::Instance->PlacedClearAllExists()) {
        ClearDice(DicePooler::Instance->GetPlaced());
        return;
    }
    std::vector<Dice*> dice;
    for (const auto& [x, y] : Rules::FullLineSpaces(_state)) {
        if (Dice* d = GetDiceAtPosition({static_cast<float>(x), static_cast<float>(y), 0.0f})) {
            dice.push_back(d);
        }
    }
    if (dice.empty()) {
        GameManager::Instance->CompleteState(Enums::State::CHECK_CLEAR);
        return;
    }
    ClearDice(std::move(dice));
}

// Takes its own copy of the list and drops repeats, since a die where two full lines cross is
// listed twice and would otherwise be queued twice and counted twice towards the special move.
void Board::ClearDice(std::vector<Dice*> dices) {
    std::vector<Dice*> unique;
    for (Dice* d : dices) {
        if (std::find(unique.begin(), unique.end(), d) == unique.end()) {
            unique.push_back(d);  // a crossing die keeps its place among the column dice
        }
    }
    for (size_t i = 0; i < unique.size(); ++i) {
        // Delays rise by one step per die, starting at one step and not zero: three dice wait 1, 2
        // and 3 times DICE_SHATTER_DELAY.
        unique[i]->QueueShatter(static_cast<float>(i + 1) * Const::DICE_SHATTER_DELAY, true);
    }
    // The special move is handed to the UI before WAIT_FOR_POPUP is added, so it is already
    // pending when that state comes. The queued dice are started later, by ShatterPendingDice in
    // WAIT_FOR_SHATTER.
    CheckSpecialMove(unique);
    GameManager::Instance->AddStates(
        {Enums::State::WAIT_FOR_POPUP, Enums::State::WAIT_FOR_SHATTER});
}

void Board::CheckSpecialMove(const std::vector<Dice*>& dice) {
    const bool clearAll =
        DicePooler::Instance != nullptr && DicePooler::Instance->PlacedClearAllExists();
    std::vector<Rules::Face> faces;
    for (const Dice* d : dice) {
        faces.push_back({d->Color, d->Value});
    }
    const Enums::SpecialMoves move = Rules::SpecialMoveOf(faces, clearAll);
    if (move != Enums::SpecialMoves::NONE && UI::Instance != nullptr) {
        UI::Instance->SetPendingSpecialMove(move);
    }
}

void Board::ShatterPendingDice() {
    if (DicePooler::Instance == nullptr) {
        return;
    }
    for (Dice* d : DicePooler::Instance->GetPendingShatter()) {
        d->StartShatter();
    }
}

// A lost game adds GAME_OVER and leaves CHECK_LOSE uncompleted here; otherwise the state is
// completed and play goes on.
void Board::CheckLose() {
    if (Current() != Enums::State::CHECK_LOSE) {
        return;
    }
    if (DoCheckLose()) {
        GameManager::Instance->AddState(Enums::State::GAME_OVER);
    } else {
        GameManager::Instance->CompleteState(Enums::State::CHECK_LOSE);
    }
}

// Reads the unplaced dice directly but the board through _state, so a refresh must come first, as
// OnStateStart does. Without a Deck it counts no rerolls.
bool Board::DoCheckLose() const {
    std::vector<Rules::Face> deck;
    if (DicePooler::Instance != nullptr) {
        for (const Dice* d : DicePooler::Instance->GetUnplaced()) {
            deck.push_back({d->Color, d->Value});
        }
    }
    const int rerolls = Deck::Instance != nullptr ? Deck::Instance->Rerolls : 0;
    return Rules::IsLost(rerolls, deck, _state);
}
