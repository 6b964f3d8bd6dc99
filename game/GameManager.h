// The game scene's controller: the state stack that sequences every step of play, the score
// and its multiplier, the palette, and leaving the scene through the curtain.
#pragma once

#include <vector>

#include "game/Enums.h"
#include "game/Record.h"
#include "platform/core/Random.h"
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
    // The dice's own stream: the faces the game keeps come from it alone (never the effects'
    // global generator), so a seed and the moves give the same dice at any frame rate.
    platform::RandomEngine DiceStream;
    // The game so far: its seed and every move made.
    Record GameRecord;
    // GameRecord holds this game from its start (a game resumed without its record has none).
    bool HasRecord = false;

    void Awake() override;
    void Start() override;
    bool BeforeFirstUpdate() override;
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
    // A move the player made, in the order made.
    void RecordMove(const Move& move);
    void ReduceCountdown();
    void IncrementScore(int value);
    void SetScoreMultiplier(int multiplier) { ScoreMultiplier = multiplier; }
    void ApplyColorblind();
    void LoadScene(Enums::Scene scene);

private:
    void StartNewRecord();
    void ResumeRecord();
    void StartState();
    void EndState(Enums::State state);

    Enums::Scene _pendingScene = Enums::Scene::TITLE;
    bool _active = false;
    int _openingStep = 0;
    bool _resumed = false;  // the opening goes on with a stored game
    bool _opened = false;   // the curtain asked to rise
};
