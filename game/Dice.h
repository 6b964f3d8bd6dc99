// One die: its face and the rules that roll it, where it is in its life (dropping in, in the
// deck, dragged, placed, shattering), how it looks and moves, and its touch handlers.
#pragma once

#include <string>
#include <vector>

#include "game/Enums.h"
#include "game/Rules.h"
#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace platform {
class BoxCollider2D;
class GameObject;
class SpriteRenderer;
}  // namespace platform
class UILabel;

class Dice final : public platform::Component {
public:
    // Whether the player holds this die.
    bool IsDragging() const { return _dragging; }
    int Value = 0;
    Enums::DiceColor Color = Enums::DiceColor::NONE;
    int DeckIndex = 0;
    platform::Vec3 TargetPosition{};
    bool TutorialMode = false;
    bool Placed = false;
    // Scene data: the countdown label template and the sprites.
    platform::Template UILabelPrefab;
    std::string DotsSprite1 = "dice_pips_1", DotsSprite2 = "dice_pips_2",
                DotsSprite3 = "dice_pips_3", DotsSprite4 = "dice_pips_4",
                DotsSprite5 = "dice_pips_5", DotsSprite6 = "dice_pips_6",
                DotsSprite7 = "dice_pips_7", DotsSprite8 = "dice_pips_8",
                DotsSprite9 = "dice_pips_9";
    std::string PatternLineSprite = "dice_pattern_lines";
    std::string PatternDiagonalSprite = "dice_pattern_diagonal";
    std::string WildcardSprite = "dice_wildcard";
    std::string CountdownSprite = "dice_countdown";
    std::string ClearAllSprite = "dice_clear_all";

    bool Appearing = false;
    bool PendingShatter = false;
    bool Shattering = false;
    bool Shaking = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void Render();
    // Every picture its face can show (dots, marks and patterns), for a scene's load to read
    // ahead of the frames that first show them.
    std::vector<const std::string*> FaceSprites() const;
    // Drops into its deck slot showing random faces, and lands on `face` (rolled by the deck
    // from the dice's own stream).
    void Appear(int deckIndex, platform::Vec3 position, float appearDelay, Rules::Face face);
    void AppearUnplaced(int deckIndex, platform::Vec3 position, int value, Enums::DiceColor color);
    void AppearPlaced(platform::Vec3 position, int value, Enums::DiceColor color);
    void ReduceCountdown();
    void QueueShatter(float shatterDelay, bool withScore);
    void StartShatter();
    void OnStateStart(Enums::State) {}
    void OnStateEnd(Enums::State) {}

    void OnTouchStart(platform::Vec3) override;
    void OnTouchMove(platform::Vec3 moveDistance) override;
    void OnTouchEnd(platform::Vec3) override { Release(true); }
    // A gesture the system took away (a call, a system swipe, the window losing focus) puts the
    // die back in its slot wherever it hovers, as a drop off the board does.
    void OnTouchCancel(platform::Vec3) override { Release(false); }
    void OnDragEnd(platform::Vec3) override { Release(true); }
    void OnSwipeEnd(platform::Vec3) override { Release(true); }

    bool Dragging() const { return _dragging; }
    bool Dropping() const { return _dropping; }
    // The label that shows a countdown die's number (null before the die wakes).
    UILabel* CountdownLabel() const { return _countdownLabel; }
    // The mirroring of the body picture, chosen once when the die wakes.
    bool BodyFlipX() const;
    bool BodyFlipY() const;

    // The face a die still dropping in will land on.
    const Rules::Face& FinalFace() const { return _finalFace; }

private:
    void Randomize(bool final);
    // The die lets go: with `place`, onto the space it hovers over if that may take it; otherwise,
    // and always without `place`, back to its slot.
    void Release(bool place);
    void Follow();
    void DoShatter();
    void AddShards(int count);
    void AddDust(int count, float force);
    void SortPlaced();
    void SortPending();
    void SortDragging();
    void SetOrders(int body, int pattern, int dots);
    void ShowParts(bool shown);
    void Restore(platform::Vec3 position, int value, Enums::DiceColor color, bool placed);
    platform::Color GetBodyColor(Enums::DiceColor color) const;
    const std::string& GetDotsSprite(int dots, Enums::DiceColor color) const;
    Enums::Palette CurrentPalette() const;

    platform::BoxCollider2D* _collider = nullptr;
    Rules::Face _finalFace{};
    platform::Vec3 _homePosition{};
    float _appearDelay = 0.0f;
    float _appearTime = 0.0f;
    float _appearRotation = 0.0f;
    float _randomizeTime = 0.0f;
    float _shatterDelay = 0.0f;
    bool _shatterWithScore = false;
    float _shakeTime = 0.0f;
    float _desiredShakeTime = 0.0f;
    bool _dragging = false;
    bool _dropping = false;
    platform::GameObject* _body = nullptr;
    platform::GameObject* _rim = nullptr;
    platform::SpriteRenderer* _rimRenderer = nullptr;
    platform::SpriteRenderer* _bodyRenderer = nullptr;
    platform::GameObject* _pattern = nullptr;
    platform::SpriteRenderer* _patternRenderer = nullptr;
    platform::GameObject* _dots = nullptr;
    platform::SpriteRenderer* _dotsRenderer = nullptr;
    UILabel* _countdownLabel = nullptr;
};
