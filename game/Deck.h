// The row of dice slots below the board: how many there are, rolling a new set, restoring a
// stored deck, the reroll count and the reroll button.
#pragma once

#include <vector>

#include "game/Enums.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class DiceStand;
class UIButton;

class Deck final : public platform::Component {
public:
    static inline Deck* Instance = nullptr;

    int Rerolls = 0;
    // Scene data.
    platform::Template DiceStandPrefab;
    platform::Template UIButtonPrefab;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetRerolls(int value);
    void AdjustRerolls(int value);
    void OnStateStart(Enums::State state);
    void OnStateEnd(Enums::State) {}

    // The reroll button (null before the deck wakes).
    UIButton* RerollButton() const { return _rerollButton; }
    float GetXPosition(int i) const;

private:
    void FitStand(DiceStand* stand) const;
    void RerollDice();
    void UpdateRerollButton();
    void CheckRoll();
    void RollDice();
    void CheckStands();
    void UpdateStands();
    int GetDiceCount() const;
    void RefreshButtonText();

    std::vector<DiceStand*> _stands;
    UIButton* _rerollButton = nullptr;
    platform::Vec3 _rerollButtonShown{0.0f, -1.3f, 0.0f};
    platform::Vec3 _rerollButtonHidden{0.0f, -3.15f, 0.0f};
    bool _active = false;
};
