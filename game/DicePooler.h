// Owns every die of the game scene and answers which dice are where. Dice are never destroyed:
// a burst die turns inactive and waits to be handed out again.
#pragma once

#include <vector>

#include "game/Enums.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class Dice;

class DicePooler final : public platform::Component {
public:
    static inline DicePooler* Instance = nullptr;

    // Every die ever made in this scene, in creation order.
    std::vector<Dice*> Dices;
    // The die template.
    platform::Template DicePrefab;

    void Awake() override;
    void OnDestroy() override;

    // The first inactive die, or a new one; returned inactive for the caller to bring in.
    Dice* GetDice();

    std::vector<Dice*> GetActive() const;
    std::vector<Dice*> GetPlaced() const;
    std::vector<Dice*> GetUnplaced() const;
    std::vector<Dice*> GetAppearing() const;
    std::vector<Dice*> GetPendingShatter() const;
    std::vector<Dice*> GetShattering() const;
    std::vector<Dice*> GetPlacedCountdown() const;
    bool Exists(int value, Enums::DiceColor color) const;
    bool PlacedClearAllExists() const;

private:
    Dice* Create();
};
