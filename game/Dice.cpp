// The die: face rules, life cycle, drawing, drop-in, shake, burst and dragging.
#include "game/Dice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Board.h"
#include "game/Const.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "game/Util.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ColorUtil.h"
#include "presentation/DiceShardPooler.h"
#include "presentation/DustPooler.h"
#include "presentation/GameCamera.h"
#include "presentation/PaletteManager.h"
#include "services/HapticsManager.h"
#include "services/SoundManager.h"
#include "ui/Easing.h"
#include "ui/UILabel.h"

using Enums::DiceColor;
using Enums::State;
using platform::Vec3;

namespace {

// Not scaled by frame time: each Follow call closes 35 percent of the gap that is left, so 65
// percent remains. A gap of 1 unit goes 0.65, 0.4225 and so on, and is within kArrivalDistance
// after 17 frames.
constexpr float kFollowShare = 0.35f;  // per frame, as the game intends at 60 fps
constexpr float kArrivalDistance = 0.001f;
constexpr float kShakeRadius = 0.05f;
constexpr float kShakeTilt = 10.0f;
constexpr float kCountdownShakeTime = 0.25f;
// Side of the square a burst fills with shards, centred on the die.
constexpr float kShardSpan = 0.75f;
const char* kCountdownLabelColor = "#4C5666";

// Without a game manager this gives UNKNOWN, which matches neither PLAY nor DRAG_DICE. The touch
// methods therefore return early and may use GameManager::Instance unchecked after their state
// test.
State CurrentState() {
    return GameManager::Instance != nullptr ? GameManager::Instance->GetCurrentState()
                                            : State::UNKNOWN;
}

int Score() {
    return GameManager::Instance != nullptr ? GameManager::Instance->Score : 0;
}

}  // namespace

// Finds the parts by child name. A missing child leaves its pointers null, and the drawing code
// tests each renderer before use, so a die with fewer parts still works. A non-null
// _patternRenderer also proves that _pattern is set, which Render relies on.
void Dice::Awake() {
    _collider = GetGameObject().GetComponent<platform::BoxCollider2D>();
    platform::GameObject& self = GetGameObject();
    _body = self.FindChild("Body");
    _rim = self.FindChild("Rim");
    _rimRenderer = _rim != nullptr ? _rim->GetComponent<platform::SpriteRenderer>() : nullptr;
    _pattern = self.FindChild("Pattern");
    _dots = self.FindChild("Dots");
    _bodyRenderer = _body ? _body->GetComponent<platform::SpriteRenderer>() : nullptr;
    _patternRenderer = _pattern ? _pattern->GetComponent<platform::SpriteRenderer>() : nullptr;
    _dotsRenderer = _dots ? _dots->GetComponent<platform::SpriteRenderer>() : nullptr;
    // One of four orientations of the body for the die's whole life, so no two dice look cloned.
    if (_bodyRenderer != nullptr) {
        _bodyRenderer->SetFlipX(platform::Random::Value() > 0.5f);
        _bodyRenderer->SetFlipY(platform::Random::Value() > 0.5f);
    }
    if (UILabelPrefab) {
        if (platform::GameObject* label = platform::Scene::Instantiate(UILabelPrefab, &self)) {
            _countdownLabel = label->GetComponent<UILabel>();
        }
    }
    if (_countdownLabel != nullptr) {
        _countdownLabel->SetColor(Util::HexToColor(kCountdownLabelColor));
        _countdownLabel->SetSortingLayer("Dice");
        // The same order as the dots of a placed die; SetOrders later moves the label together
        // with the dots.
        _countdownLabel->SetSortingOrder(2);
    }
    // A tutorial die keeps the Color and Value it already has.
    if (!TutorialMode) {
        Randomize(false);
    }
}

void Dice::Start() {
    Render();
}

bool Dice::BodyFlipX() const {
    return _bodyRenderer != nullptr && _bodyRenderer->FlipX();
}
bool Dice::BodyFlipY() const {
    return _bodyRenderer != nullptr && _bodyRenderer->FlipY();
}

// ---- Face rules ----

void Dice::Randomize(bool final) {
    // The final face was fixed in Appear from the roll that Deck made with the game's DiceStream,
    // so landing only copies it. The passing faces below draw from another generator: however many
    // are shown, they use up nothing from DiceStream.
    if (final) {
        Color = _finalFace.color;
        Value = _finalFace.value;
    } else {
        // A passing face, drawn by the effects' generator: never a second wildcard or clear-all
        // beside one that is showing or that another die is about to land on.
        std::vector<Rules::Face> present;
        if (DicePooler::Instance != nullptr) {
            for (const Dice* d : DicePooler::Instance->GetActive()) {
                if (d != this) {
                    present.push_back({d->Color, d->Value});
                    // A die still dropping counts twice, with the face it shows now and the one it
                    // will land on.
                    if (d->Appearing) {
                        present.push_back(d->_finalFace);
                    }
                }
            }
        }
        const Rules::Face face =
            Rules::RollFace(platform::Random::Global(), Score(), present, false).face;
        Color = face.color;
        Value = face.value;
    }
    Render();
}

// Can be called on a die of any colour; all but countdown dice are left alone. A value of 3
// becomes 2 and starts a short shake, while 1 becomes 0 and bursts at once, without the queue.
void Dice::ReduceCountdown() {
    if (Color != DiceColor::COUNTDOWN) {
        return;
    }
    --Value;
    Render();
    if (Value <= 0) {
        // The flag may still be true from an earlier QueueShatter, and a countdown that runs out
        // must not score.
        _shatterWithScore = false;
        DoShatter();
        return;
    }
    Shaking = true;
    _shakeTime = 0.0f;
    _desiredShakeTime = kCountdownShakeTime;
}

// Only marks the die; the delay starts to run once StartShatter sets Shattering. The delay must be
// above zero, because Update bursts a die only on the frame its delay runs down to zero. Deck's
// reroll keeps to this by passing 0.15 for the first die, 0.30 for the second and so on.
void Dice::QueueShatter(float shatterDelay, bool withScore) {
    _shatterDelay = shatterDelay;
    PendingShatter = true;
    _shatterWithScore = withScore;
}

// Does nothing to a die that was not queued, and clearing PendingShatter makes a second call
// harmless.
void Dice::StartShatter() {
    if (PendingShatter) {
        PendingShatter = false;
        Shattering = true;
    }
}

// ---- Drawing ----

Enums::Palette Dice::CurrentPalette() const {
    if (TutorialMode || GameManager::Instance == nullptr) {
        return Enums::Palette::DEFAULT;
    }
    return GameManager::Instance->Palette;
}

platform::Color Dice::GetBodyColor(DiceColor color) const {
    if (PaletteManager::Instance == nullptr) {
        return platform::Color::White();  // a scene without a palette shows plain dice
    }
    return PaletteManager::Instance->GetColor(CurrentPalette(), color);
}

std::vector<const std::string*> Dice::FaceSprites() const {
    return {&DotsSprite1,     &DotsSprite2,       &DotsSprite3,           &DotsSprite4,
            &DotsSprite5,     &DotsSprite6,       &DotsSprite7,           &DotsSprite8,
            &DotsSprite9,     &PatternLineSprite, &PatternDiagonalSprite, &WildcardSprite,
            &CountdownSprite, &ClearAllSprite};
}

const std::string& Dice::GetDotsSprite(int dots, DiceColor color) const {
    // Static because the method returns a reference; a local string would be gone by the time the
    // caller read it.
    static const std::string none;
    switch (color) {
        case DiceColor::CLEAR_ALL:
            return ClearAllSprite;
        case DiceColor::COUNTDOWN:
            return CountdownSprite;
        case DiceColor::WILDCARD:
            return WildcardSprite;
        default:
            break;
    }
    const std::string* faces[] = {&DotsSprite1, &DotsSprite2, &DotsSprite3,
                                  &DotsSprite4, &DotsSprite5, &DotsSprite6,
                                  &DotsSprite7, &DotsSprite8, &DotsSprite9};
    // The range test guards the array: value 1 reads index 0 and 9 reads index 8, while a value
    // such as the 0 of a blank die gets the fallback.
    return dots >= 1 && dots <= 9 ? *faces[dots - 1] : none;
}

// Nothing watches Color and Value, so code that changes either must call this afterwards or the
// die keeps its old look.
void Dice::Render() {
    const platform::Color body = GetBodyColor(Color);
    const bool special = Util::IsSpecialDice(Color);
    if (_bodyRenderer != nullptr) {
        _bodyRenderer->SetColor(body);
    }
    if (_patternRenderer != nullptr) {
        std::string pattern;
        // A negative angle means that no pattern was chosen, and the pattern's rotation is then
        // left as it is.
        float angle = -1.0f;
        // Two sprites at two angles tell four colours apart: red and blue share the line, green
        // and purple the diagonal, with the second of each pair turned by 90 degrees.
        if (!TutorialMode && CurrentPalette() == Enums::Palette::COLORBLIND) {
            switch (Color) {
                case DiceColor::RED:
                    pattern = PatternLineSprite, angle = 0.0f;
                    break;
                case DiceColor::BLUE:
                    pattern = PatternLineSprite, angle = 90.0f;
                    break;
                case DiceColor::GREEN:
                    pattern = PatternDiagonalSprite, angle = 0.0f;
                    break;
                case DiceColor::PURPLE:
                    pattern = PatternDiagonalSprite, angle = 90.0f;
                    break;
                default:
                    break;
            }
        }
        _patternRenderer->SetSprite(pattern);
        _patternRenderer->SetColor(Util::PatternColorFor(body, special));
        if (angle >= 0.0f) {
            _pattern->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, angle});
        }
    }
    if (_dotsRenderer != nullptr) {
        _dotsRenderer->SetSprite(GetDotsSprite(Value, Color));
        _dotsRenderer->SetColor(Util::DotsColorFor(body, special));
    }
    if (_countdownLabel != nullptr) {
        // The countdown sprite is the same for every value, so this label is what shows the
        // number.
        _countdownLabel->SetText(Color == DiceColor::COUNTDOWN ? std::to_string(Value) : "");
    }
}

// Switches the children and not the die's own object, which must stay active so that Update can
// count down the appear delay while the parts are hidden.
void Dice::ShowParts(bool shown) {
    for (platform::GameObject* part : {_body, _rim, _pattern, _dots}) {
        if (part != nullptr) {
            part->SetActive(shown);
        }
    }
}

void Dice::SetOrders(int body, int pattern, int dots) {
    if (_bodyRenderer != nullptr) {
        _bodyRenderer->SetSortingOrder(body);
    }
    // The rim shares the body's order and is drawn after it, under the pattern.
    if (_rimRenderer != nullptr) {
        _rimRenderer->SetSortingOrder(body);
    }
    if (_patternRenderer != nullptr) {
        _patternRenderer->SetSortingOrder(pattern);
    }
    if (_dotsRenderer != nullptr) {
        _dotsRenderer->SetSortingOrder(dots);
    }
    if (_countdownLabel != nullptr) {
        _countdownLabel->SetSortingOrder(dots);
    }
}

// Each situation has its own band of three orders: 0 to 2 on the board, 3 to 5 in the deck, 6 to 8
// in the hand. The bands must not overlap, or the parts of two dice would interleave when a held
// die passes over another.
void Dice::SortPlaced() {
    SetOrders(0, 1, 2);
}
void Dice::SortPending() {
    SetOrders(3, 4, 5);
}
void Dice::SortDragging() {
    SetOrders(6, 7, 8);
}

// ---- Coming into play ----

void Dice::Appear(int deckIndex, Vec3 position, float appearDelay, Rules::Face face) {
    // Sets up the drop that Update then plays. The position given is the landing point and also
    // the home a refused die returns to; the die itself starts 2 units higher. Deck staggers the
    // delay by slot, so slot 0 starts at once and slot 2 waits 0.6 seconds.
    DeckIndex = deckIndex;
    _finalFace = face;
    _homePosition = position;
    TargetPosition = position;
    GetTransform().SetLocalPosition(position + Vec3{0.0f, Const::DICE_APPEAR_HEIGHT, 0.0f});
    _appearTime = 0.0f;
    _randomizeTime = 0.0f;
    _appearRotation = static_cast<float>(platform::Random::Range(0, 360));
    if (platform::Random::Value() > 0.5f) {
        _appearRotation = -_appearRotation;
    }
    _appearDelay = appearDelay;
    Placed = false;
    Appearing = true;
    Shattering = false;
    // A reused die still wears its last face, which may be a wildcard or clear-all while
    // another die shows one: drop it and roll a first face under the rules as it comes in.
    Color = DiceColor::NONE;
    Value = 0;
    GetGameObject().SetActive(true);
    Randomize(false);
    SortPending();
    ShowParts(appearDelay <= 0.0f);
}

// Sets the slot and home position as Appear does, since this die can still be dragged and may have
// to return.
void Dice::AppearUnplaced(int deckIndex, Vec3 position, int value, DiceColor color) {
    DeckIndex = deckIndex;
    _homePosition = position;
    Restore(position, value, color, false);
    AddDust(20, 2.0f);
}

// Needs no home position or deck slot, because OnTouchStart refuses a placed die.
void Dice::AppearPlaced(Vec3 position, int value, DiceColor color) {
    Restore(position, value, color, true);
}

void Dice::Restore(Vec3 position, int value, DiceColor color, bool placed) {
    // A stored face comes back as it was: no roll, no drop-in.
    TargetPosition = position;
    GetTransform().SetLocalPosition(position);
    GetTransform().SetLocalEulerAngles({});
    Value = value;
    Color = color;
    Render();
    Placed = placed;
    Appearing = false;
    Shattering = false;
    ShowParts(true);
    GetGameObject().SetActive(true);
}

// ---- Per frame ----

void Dice::Update() {
    // The drop-in, the wait before a burst, the shake and the follow are tried in that order, and
    // each of the first three returns. Only one of them moves the die in a frame, so they never
    // fight over its position.
    const float dt = platform::Time::DeltaTime();
    if (_dots != nullptr) {
        platform::Transform& dots = _dots->GetTransform();
        if (Util::IsSpecialDice(Color)) {
            // Wildcards turn clockwise, the others counter-clockwise.
            const float sign = Color == DiceColor::WILDCARD ? -1.0f : 1.0f;
            const Vec3 e = dots.LocalEulerAngles();
            dots.SetLocalEulerAngles(
                {0.0f, 0.0f, e.z + sign * Const::SPECIAL_DICE_ROTATION_SPEED * dt});
        } else {
            // Pips stay upright while the body tilts.
            dots.SetLocalEulerAngles({0.0f, 0.0f, -GetTransform().LocalEulerAngles().z});
        }
    }
    if (Appearing) {
        // The frame that ends the delay still returns, so the drop itself begins on the next one.
        if (_appearDelay > 0.0f) {
            _appearDelay -= dt;
            if (_appearDelay <= 0.0f) {
                ShowParts(true);
                AddDust(20, 2.0f);
            }
            return;
        }
        _appearTime += dt;
        _randomizeTime += dt;
        if (_randomizeTime >= Const::DICE_RANDOMIZE_TIME) {
            // Subtracting the interval instead of resetting to zero carries the excess over: at
            // 0.130 seconds, 0.005 counts towards the next face.
            _randomizeTime -= Const::DICE_RANDOMIZE_TIME;
            Randomize(false);
        }
        const float t = _appearTime / Const::DICE_APPEAR_TIME;
        const Vec3 start = TargetPosition + Vec3{0.0f, Const::DICE_APPEAR_HEIGHT, 0.0f};
        // k runs from 0 at the raised start to 1 at the slot; at 0.5 the die is 1 unit above its
        // place.
        const float k = Easing::Lerp(t, Enums::EasingMethod::BOUNCE_OUT, 0.0f);
        GetTransform().SetLocalPosition(start + (TargetPosition - start) * k);
        const float r =
            std::clamp(Easing::Lerp(t, Enums::EasingMethod::CUBIC_OUT, 0.0f), 0.0f, 1.0f);
        // The starting tilt unwinds to upright: 200 degrees with r at 0.75 leaves 50. The clamp on
        // r keeps the die from turning past upright when the last frame overshoots the drop time.
        GetTransform().SetLocalEulerAngles({0.0f, 0.0f, _appearRotation * (1.0f - r)});
        if (_appearTime >= Const::DICE_APPEAR_TIME) {
            // The last frame rarely falls exactly on the end of the drop, so place and tilt are
            // set outright. The final face goes on in the same step that clears Appearing, so a
            // die that has landed never shows a passing one.
            GetTransform().SetLocalPosition(TargetPosition);
            GetTransform().SetLocalEulerAngles({});
            Appearing = false;
            Randomize(true);
        }
        return;
    }
    if (Shattering && _shatterDelay > 0.0f) {
        _shatterDelay -= dt;
        if (_shatterDelay <= 0.0f) {
            Shattering = false;
            DoShatter();
        }
        return;
    }
    if (Shaking) {
        _shakeTime += dt;
        const Vec3 r = platform::Random::InsideUnitSphere();
        // Each jitter is measured from TargetPosition and not from the last place, so the shake
        // cannot drift off the space.
        GetTransform().SetLocalPosition(TargetPosition + Vec3{r.x, r.y, r.z} * kShakeRadius);
        GetTransform().SetLocalEulerAngles(
            {0.0f, 0.0f, platform::Random::Range(-kShakeTilt, kShakeTilt)});
        if (_shakeTime > _desiredShakeTime) {
            GetTransform().SetLocalPosition(TargetPosition);
            GetTransform().SetLocalEulerAngles({});
            Shaking = false;
        }
        return;
    }
    if (_dragging || _dropping) {
        Follow();
    }
}

// Serves both the drag and the glide after release; TargetPosition alone decides where the die
// heads.
void Dice::Follow() {
    platform::Transform& t = GetTransform();
    const Vec3 p = t.LocalPosition();
    t.SetLocalPosition(p + (TargetPosition - p) * kFollowShare);
    if ((TargetPosition - t.LocalPosition()).Magnitude() <= kArrivalDistance) {
        t.SetLocalPosition(TargetPosition);
        // A die in the hand also reaches its target when the finger rests, and that must not
        // complete DROP_DICE. Only an arrival after release does.
        const bool wasDropping = _dropping;
        _dropping = false;
        if (wasDropping && GameManager::Instance != nullptr) {
            GameManager::Instance->CompleteState(State::DROP_DICE);
        }
    }
}

// ---- Bursting ----

void Dice::DoShatter() {
    // Shards and dust take their place and colour from the die, so they are made while it still
    // has both. The 6 is per side, which makes 36 shards.
    AddShards(6);
    AddDust(40, 5.0f);
    if (GameCamera::Instance != nullptr) {
        GameCamera::Instance->Shake(Const::DICE_SHATTER_SHAKE_DURATION,
                                    Const::DICE_SHATTER_SHAKE_AMOUNT);
    }
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayShatter();
    }
    if (HapticsManager::Instance != nullptr) {
        HapticsManager::Instance->HeavyImpact();
    }
    // The point is passed on when the die bursts, not when it is queued, so the score climbs with
    // the staggered bursts.
    if (_shatterWithScore && GameManager::Instance != nullptr) {
        GameManager::Instance->IncrementScore(1);
    }
    // A countdown die can burst in the middle of its shake (a clear-all takes it along); the
    // pool would hand it out still shaking, and the new die would jitter once it lands.
    Shaking = false;
    GetGameObject().SetActive(false);
}

void Dice::AddShards(int count) {
    if (DiceShardPooler::Instance == nullptr || count <= 0) {
        return;
    }
    const float cell = kShardSpan / static_cast<float>(count);
    const Vec3 centre = GetTransform().Position();
    const platform::Color color = GetBodyColor(Color);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const Vec3 offset{cell * (static_cast<float>(i) + 0.5f) - kShardSpan / 2.0f,
                              cell * (static_cast<float>(j) + 0.5f) - kShardSpan / 2.0f, 0.0f};
            DiceShardPooler::Instance->GetDiceShard()->Init(centre, offset, color);
        }
    }
}

// Scatters the particles at random over a square of 1 by 1 around the die's centre.
void Dice::AddDust(int count, float force) {
    if (DustPooler::Instance == nullptr) {
        return;
    }
    const Vec3 centre = GetTransform().Position();
    for (int i = 0; i < count; ++i) {
        const float x = platform::Random::Range(-0.5f, 0.5f);
        const float y = platform::Random::Range(-0.5f, 0.5f);
        DustPooler::Instance->GetDustParticle()->Init(centre + Vec3{x, y, 0.0f}, force);
    }
}

// ---- Touch ----

void Dice::OnTouchStart(Vec3) {
    // Only PLAY lets a die be picked up, so a second one cannot be lifted while another is dragged
    // or dropping.
    if (Placed || TutorialMode || CurrentState() != State::PLAY) {
        return;
    }
    _dragging = true;
    SortDragging();
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayPickup();
    }
    if (HapticsManager::Instance != nullptr) {
        HapticsManager::Instance->Selection();
    }
    GameManager::Instance->StartDragging(this);
}

void Dice::OnTouchMove(Vec3 moveDistance) {
    if (Placed || !_dragging || CurrentState() != State::DRAG_DICE) {
        return;
    }
    // Built from the home position on every call, so moveDistance must be the whole travel since
    // the touch began, not the step since the last move.
    TargetPosition = _homePosition + moveDistance + Vec3{0.0f, Const::TOUCH_OFFSET, 0.0f};
    // Over a space that accepts it, the target jumps to that space and the held die glides there
    // before it is let go. Release tests this same target.
    if (Board::Instance != nullptr && Board::Instance->CanPlaceDice(TargetPosition, this)) {
        TargetPosition = Board::Instance->GetPlacePosition(TargetPosition);
    }
}

void Dice::Release(bool place) {
    if (!_dragging || CurrentState() != State::DRAG_DICE) {
        return;
    }
    // The rule is asked again here because the target may be a point where the die cannot lie;
    // such a release takes the same path as a cancelled one.
    if (place && Board::Instance != nullptr &&
        Board::Instance->CanPlaceDice(TargetPosition, this)) {
        // Board coordinates run from 1 to 4, and the recorded move stores them as whole numbers
        // with the deck slot.
        const Vec3 space = Board::Instance->GetBoardPosition(TargetPosition);
        GameManager::Instance->RecordMove(
            Move::Place(DeckIndex, static_cast<int>(space.x), static_cast<int>(space.y)));
        // Before this die counts as placed: a countdown die never counts down on its own placement.
        GameManager::Instance->ReduceCountdown();
        Placed = true;
        SortPlaced();
        if (SoundManager::Instance != nullptr) {
            SoundManager::Instance->PlayPlace();
        }
        if (HapticsManager::Instance != nullptr) {
            HapticsManager::Instance->SoftImpact();
        }
        AddDust(40, 5.0f);
    } else {
        // Only the target changes here; Follow then carries the die back to its slot over the next
        // frames.
        TargetPosition = _homePosition;
        SortPending();
    }
    // Placed or refused, the die ends its drag the same way: Follow takes it to its target and
    // completes DROP_DICE on arrival. Without _dropping set, Update would no longer move it and
    // that state would not be completed from here.
    _dragging = false;
    _dropping = true;
    GameManager::Instance->CompleteState(State::DRAG_DICE);
}
