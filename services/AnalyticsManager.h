// Reports the life of each game, special moves and new high scores to the analytics service, and
// forwards the four game-life events to the publisher integration.
#pragma once

#include "game/Enums.h"
#include "platform/scene/Component.h"

class AnalyticsManager final : public platform::Component {
public:
    static inline AnalyticsManager* Instance = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void RecordGameStart();
    void RecordGameComplete(int userScore);
    void RecordHighScore(int score);
    void RecordRestart(int userScore);
    void RecordGameExit(int userScore);
    void RecordSpecialMove(Enums::SpecialMoves specialMove);
    void OptOut();
    void OpenPrivacyUrl();

    // Games started since launch (not saved).
    int Attempts() const { return _attempts; }

private:
    int _attempts = 0;
    bool _active = false;
};
