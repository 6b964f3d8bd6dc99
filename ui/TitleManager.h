// The title screen: the session check that skips it, the four title buttons, the options overlay
// and the way out to a game or the tutorial.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class Overlay;
class UIButton;
class UIPanel;

class TitleManager final : public platform::Component {
public:
    static inline TitleManager* Instance = nullptr;

    // Scene data.
    platform::Template OverlayTemplate;
    platform::Template LabelTemplate;
    platform::Template ButtonTemplate;
    platform::Template LeaderboardButtonTemplate;
    platform::Template OptionsButtonTemplate;
    platform::Template OptionsMenuTemplate;
    platform::Template PanelTemplate;
    platform::Template RuleTemplate;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartGame();
    void StartTutorial();
    void ShowLeaderboard();
    // A game of today's dice (the daily game), counted on the day's own board too.
    void StartDaily();
    void ShowOptions();
    void CloseOptions();
    void OnLeaderboardsAuthenticated();

    bool OptionsOpen() const { return _optionsPanel != nullptr; }

private:
    void SetupButtons();
    void DisableButtons();
    void EnableButtons();
    void LoadGame();
    UIButton* MakeButton(const platform::Template& prefab, platform::Vec3 position,
                         const char* color, void (TitleManager::*step)());

    Overlay* _overlay = nullptr;
    UIButton* _leaderboardButton = nullptr;
    UIButton* _optionsButton = nullptr;
    UIButton* _playButton = nullptr;
    UIButton* _tutorialButton = nullptr;
    UIButton* _dailyButton = nullptr;
    // How much of Play, How To Play and Daily Game shows: none while the settings are up, so
    // only their own Back stands below the sheet.
    float _menuOpacity = 1.0f;
    // The options sheet while it is open; everything of the overlay stands on it.
    UIPanel* _optionsPanel = nullptr;
    bool _waitForTransition = false;
    bool _active = false;
    bool _leaving = false;
};
