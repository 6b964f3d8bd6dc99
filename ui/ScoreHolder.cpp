// Score panel set-up: one line for a first game, two lines under a taller plaque once a best
// score exists.
#include "ui/ScoreHolder.h"

#include <string>

#include "game/GameManager.h"
#include "persistence/SaveManager.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "ui/UILabel.h"

namespace {

platform::SpriteRenderer* SpriteOf(platform::GameObject* object) {
    return object != nullptr ? object->GetComponent<platform::SpriteRenderer>() : nullptr;
}

void SetHeight(platform::SpriteRenderer* sprite, float height) {
    if (sprite != nullptr) {
        sprite->SetSize({sprite->Size().x, height});
    }
}

}  // namespace

void ScoreHolder::Awake() {
    platform::GameObject& self = GetGameObject();
    _body = self.FindChild("Body");
    _bodyRenderer = SpriteOf(_body);
    _shadow = self.FindChild("Shadow");
    _shadowRenderer = SpriteOf(_shadow);
    _flourish = self.FindChild("Flourish");
    if (UILabelPrefab) {
        if (platform::GameObject* o = platform::Scene::Instantiate(UILabelPrefab, &self)) {
            _scoreLabel = o->GetComponent<UILabel>();
        }
        if (platform::GameObject* o = platform::Scene::Instantiate(UILabelPrefab, &self)) {
            _highScoreLabel = o->GetComponent<UILabel>();
        }
    }
}

void ScoreHolder::Start() {
    LayOut();
}

void ScoreHolder::LayOut() {
    if (_laidOut) {
        return;
    }
    _laidOut = true;
    // The panel is made hidden and first shown when play begins, so this reads the best score
    // as it stands for this game.
    if (SaveManager::Instance != nullptr && SaveManager::Instance->HasHighScore()) {
        SetupWithHighScore();
    } else {
        SetupWithoutHighScore();
    }
}

void ScoreHolder::SetupWithHighScore() {
    if (_highScoreLabel != nullptr) {
        _highScoreLabel->SetText("High Score: " +
                                 std::to_string(SaveManager::Instance->Data.HighScore));
        _highScoreLabel->GetTransform().SetLocalPosition({0.0f, -0.25f, 0.0f});
    }
    if (_scoreLabel != nullptr) {
        _scoreLabel->GetTransform().SetLocalPosition({0.0f, 0.25f, 0.0f});
    }
    SetHeight(_bodyRenderer, 1.0f);
    SetHeight(_shadowRenderer, 1.2f);
}

void ScoreHolder::SetupWithoutHighScore() {
    if (_flourish != nullptr) {
        _flourish->SetActive(false);
    }
}

void ScoreHolder::RefreshScore() {
    // Shown from inside a frame's updates, the panel is drawn before its Start: lay it out now.
    LayOut();
    if (_scoreLabel == nullptr) {
        return;
    }
    const int score = GameManager::Instance != nullptr ? GameManager::Instance->Score : 0;
    _scoreLabel->SetText("Score: " + std::to_string(score));
}
