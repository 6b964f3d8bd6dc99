// The score panel of the HUD row: the running score, and the best score under an ornament once
// the player has one.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace platform {
class SpriteRenderer;
}  // namespace platform
class UILabel;

class ScoreHolder final : public platform::Component {
public:
    // Scene data: the template of both lines; its text must be empty, since the best-score line
    // is never written in a game without a best score.
    platform::Template UILabelPrefab;

    void Awake() override;
    void Start() override;

    // Writes the current score into the panel, laid out for this game first.
    void RefreshScore();

private:
    // One line for a first game, two once a best score exists; once per game.
    void LayOut();
    void SetupWithHighScore();
    void SetupWithoutHighScore();

    UILabel* _scoreLabel = nullptr;
    UILabel* _highScoreLabel = nullptr;
    platform::GameObject* _body = nullptr;
    platform::SpriteRenderer* _bodyRenderer = nullptr;
    platform::GameObject* _shadow = nullptr;
    platform::SpriteRenderer* _shadowRenderer = nullptr;
    platform::GameObject* _flourish = nullptr;
    bool _laidOut = false;
};
