// The game scene's heads-up display: the score panel and pause button, the bonus popup, the
// pause menu and the game-over screen. It reacts to the state machine and completes the popup
// and pause states itself.
#pragma once

#include <string>
#include <vector>

#include "game/Enums.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class UIButton;
class Overlay;
class ScoreHolder;
class BonusPopup;
class UIPanel;
class UILabel;

class UI final : public platform::Component {
public:
    static inline UI* Instance = nullptr;

    // Scene data.
    platform::Template OverlayPrefab;
    platform::Template ButtonPrefab;
    platform::Template PauseButtonPrefab;
    platform::Template LabelPrefab;
    platform::Template BigLabelPrefab;
    platform::Template MediumLabelPrefab;
    platform::Template OptionsMenuPrefab;
    platform::Template FlourishPrefab;
    platform::Template ScoreHolderPrefab;
    platform::Template BonusPopupPrefab;
    platform::Template PanelPrefab;
    platform::Template RulePrefab;

    void Awake() override;
    void Start() override;
    // Builds the game-over sheet, hidden, in steps ahead of the scene's first frame.
    bool BeforeFirstUpdate() override;
    void Update() override;
    void OnDestroy() override;

    void OnStateStart(Enums::State state);
    void OnStateEnd(Enums::State state);
    void RefreshScore();
    void SetPendingSpecialMove(Enums::SpecialMoves specialMove) {
        _pendingSpecialMove = specialMove;
    }
    Enums::SpecialMoves PendingSpecialMove() const { return _pendingSpecialMove; }
    void OnTouchEnd(platform::Vec3) override;

private:
    void ShowPopup();
    void EnablePause();
    void DisablePause();
    void OnPause();
    void ShowPause();
    void Resume();
    void ShowGameOver();
    // The game-over screen, built hidden with the scene (its words named for the load to make),
    // so the frame the game ends on only writes in the score and shows it. A step of it; true
    // while steps are left.
    bool BuildGameOverSheet();
    void Restart();
    void Exit();
    void ShowLeaderboard();

    // A menu's sheet at the scene root, its plate framed so; null without a template.
    UIPanel* MakePanel(platform::Vec3 centre, platform::Vec2 size);
    // A label of a menu on its sheet (or at the scene root without one), on the overlay layer.
    platform::GameObject* MakeLabel(const platform::Template& prefab, platform::Vec3 position,
                                    const std::string& text);
    // A menu button on the sheet, on the overlay layer, calling `step` when tapped.
    UIButton* MakeButton(const std::string& text, platform::Vec3 position, const char* color,
                         void (UI::*step)());
    platform::GameObject* Parent() const;
    void HideHudRow();

    UIButton* _pauseButton = nullptr;
    Overlay* _overlay = nullptr;
    ScoreHolder* _scoreHolder = nullptr;
    BonusPopup* _bonusPopup = nullptr;
    // The sheet of the pause menu or the game-over screen while one is shown.
    UIPanel* _panel = nullptr;
    // The game-over screen while it waits, hidden, for the game to end.
    struct GameOverSheet {
        UIPanel* panel = nullptr;
        UILabel* score = nullptr;
        UILabel* verdict = nullptr;
        UIButton* leaderboard = nullptr;
        UIButton* tryAgain = nullptr;
        UIButton* exit = nullptr;
    } _gameOver;
    int _gameOverStep = 0;
    bool _gameOverBuilt = false;
    Enums::SpecialMoves _pendingSpecialMove = Enums::SpecialMoves::NONE;
    float _popupTimer = 0.0f;
    bool _popupSoundPlayed = false;
    bool _active = false;
};
