// The game scene's controller: the state stack that sequences every step of play, the score
// and its multiplier, the palette, and leaving the scene through the curtain.
#pragma once

#include <vector>

#include "game/Enums.h"
#include "platform/scene/Component.h"

class Dice;

class GameManager final : public platform::Component {
public:
    static inline GameManager* Instance = nullptr;

    int Score = 0;
    int ScoreMultiplier = 1;
    Dice* TargetDice = nullptr;
    Enums::Palette Palette = Enums::Palette::DEFAULT;
    // Top last; never empty while the scene runs, PLAY at the bottom.
    std::vector<Enums::State> States;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    Enums::State GetCurrentState() const;
    void AddState(Enums::State state);
    // The first element ends on top; the caller's list is left reversed.
    void AddStates(std::vector<Enums::State>& states);
    void AddStates(std::vector<Enums::State>&& states) { AddStates(states); }
    // Ignored unless `state` is on top.
    void CompleteState(Enums::State state);
    void StartDragging(Dice* target);
    void ReduceCountdown();
    void IncrementScore(int value);
    void SetScoreMultiplier(int multiplier) { ScoreMultiplier = multiplier; }
    void ApplyColorblind();
    void LoadScene(Enums::Scene scene);

private:
    void StartState();
    void EndState(Enums::State state);

    Enums::Scene _pendingScene = Enums::Scene::TITLE;
    bool _active = false;
    bool _opened = false;
};
