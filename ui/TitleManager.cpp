// The title's set-up, its buttons and the options overlay.
#include "ui/TitleManager.h"

#include <algorithm>
#include <string>

#include "game/Const.h"
#include "game/Daily.h"
#include "game/Enums.h"
#include "game/GameSeed.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/ColorUtil.h"
#include "presentation/ScreenMeasures.h"
#include "services/LeaderboardManager.h"
#include "services/SoundManager.h"
#include "ui/Overlay.h"
#include "ui/Transition.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"

using Enums::EasingMethod;
using platform::GameObject;
using platform::Vec3;

namespace {

constexpr const char* BLUE = "#1D9ACA";
constexpr const char* RED = "#F64F4F";
constexpr const char* GREEN = "#2AAD1E";
constexpr const char* OVERLAY_LAYER = "Overlay UI";
constexpr float CORNER_INSET = 0.75f;
// How far below the middle the options sheet reaches: under the last settings row.
constexpr float SHEET_BOTTOM = 3.45f;
constexpr float CORNER_SCALE = 0.9f;
constexpr float OPTIONS_OVERLAY_ALPHA = 0.85f;
constexpr float OPTIONS_FADE_TIME = 0.5f;
constexpr float BACK_RISE_TIME = 1.0f;
// "Back" starts this far below its place and rises into it, like the pause menu's buttons.
constexpr float BUTTON_RISE = 5.0f;

constexpr const char* CREDITS =
    "Carved by a tiny studio from dice,\ncandlelight and a little mischief.";

// Takes null, because MakeButton gives null when a template is unset or carries no UIButton.
void SetButtonShown(UIButton* button, bool shown) {
    if (button != nullptr) {
        button->GetGameObject().SetActive(shown);
    }
}

}  // namespace

// Start and Update both return at once when the claim failed, so a title without the slot builds
// no buttons and loads no scene.
void TitleManager::Awake() {
    _active = platform::ClaimInstance(Instance, this);
}

// The button callbacks compare Instance with this before they run a step, so the slot must not
// outlive the title.
void TitleManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

// The session check comes before everything else, since a resumed game returns early and needs no
// music, overlay or buttons.
void TitleManager::Start() {
    if (!_active) {
        return;
    }
    if (SessionManager::Instance != nullptr) {
        // HasSession is read only after Refresh, so the choice rests on the refreshed state.
        SessionManager::Instance->Refresh();
        if (SessionManager::Instance->HasSession) {
            // A game left running goes on at once; the title never shows.
            LoadGame();
            return;
        }
    }
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL);
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayTitleMusic();
    }
    if (Transition::Instance != nullptr && Transition::Instance->IsShown) {
        Transition::Instance->Hide();
    }
    if (OverlayTemplate) {
        if (GameObject* o = platform::Scene::Instantiate(OverlayTemplate)) {
            _overlay = o->GetComponent<Overlay>();
        }
    }
    SetupButtons();
}

// The order of the checks matters: once leaving, nothing runs; while the curtain moves, neither
// Escape nor the fade is handled; only an idle title reaches the options and the button fade.
void TitleManager::Update() {
    if (!_active || _leaving) {
        return;
    }
    if (_waitForTransition) {
        // StartGame only raises the curtain and sets the flag; the load happens here once the
        // curtain has stopped. With no Transition it happens on the first update that sees the
        // flag.
        if (Transition::Instance == nullptr || !Transition::Instance->IsMoving) {
            LoadGame();
        }
        return;
    }
    // Handled before the target is chosen, so closing the options turns the button fade around in
    // the same frame.
    if (OptionsOpen() && platform::Input::GetKeyDown(platform::Key::ESCAPE)) {
        CloseOptions();
    }
    const float target = OptionsOpen() ? 0.0f : 1.0f;
    // The exact comparison is sound because min and max end on the target itself. With
    // OPTIONS_FADE_TIME at 0.5, a frame of 0.1 s moves the opacity by 0.2, so a full fade takes
    // about five such frames, and closing midway reverses from the opacity reached.
    if (_menuOpacity != target) {
        const float step = platform::Time::DeltaTime() / OPTIONS_FADE_TIME;
        _menuOpacity = target < _menuOpacity ? std::max(target, _menuOpacity - step)
                                             : std::min(target, _menuOpacity + step);
        // Just the middle column fades; the two corner buttons keep their opacity.
        for (UIButton* button : {_playButton, _tutorialButton, _dailyButton}) {
            if (button != nullptr) {
                button->SetOpacity(_menuOpacity);
            }
        }
    }
}

// Builds a button at the scene root and binds its tap to a member function of the title. The
// result is null when the template is unset or yields no UIButton, so callers check it before
// using it.
UIButton* TitleManager::MakeButton(const platform::Template& prefab, Vec3 position,
                                   const char* color, void (TitleManager::*step)()) {
    if (!prefab) {
        return nullptr;
    }
    GameObject* object = platform::Scene::Instantiate(prefab);
    UIButton* button = object != nullptr ? object->GetComponent<UIButton>() : nullptr;
    if (button == nullptr) {
        return nullptr;
    }
    // The buttons stand at the scene root; a tap in the frame the title goes must not reach it.
    button->SetCallback([this, step] {
        if (Instance == this) {
            (this->*step)();
        }
    });
    button->SetColor(Util::HexToColor(color));
    object->GetTransform().SetLocalPosition(position);
    return button;
}

void TitleManager::SetupButtons() {
    // Half extents, with the origin in the middle of the screen: a half width of 3 puts the corner
    // buttons at x = -2.25 and 2.25.
    const float w = Util::GetScreenWidthInUnits() / 2.0f;
    const float h = Util::GetScreenHeightInUnits() / 2.0f;
    // The corners are measured from the safe area: a notch must not cover them.
    const float top = Util::GetSafeTopInUnits();
    const Vec3 cornerScale{CORNER_SCALE, CORNER_SCALE, 1.0f};

    _leaderboardButton =
        MakeButton(LeaderboardButtonTemplate, {-w + CORNER_INSET, top - CORNER_INSET, 0.0f}, BLUE,
                   &TitleManager::ShowLeaderboard);
    if (_leaderboardButton != nullptr) {
        _leaderboardButton->GetTransform().SetLocalScale(cornerScale);
    }
    _optionsButton = MakeButton(OptionsButtonTemplate, {w - CORNER_INSET, top - CORNER_INSET, 0.0f},
                                BLUE, &TitleManager::ShowOptions);
    if (_optionsButton != nullptr) {
        _optionsButton->GetTransform().SetLocalScale(cornerScale);
    }
    // The column is measured up from the bottom edge. With h = 5, "Play" stands at y = -2.5, "How
    // To Play" at -3.75 and "Daily Game" at 0.
    _playButton =
        MakeButton(ButtonTemplate, {0.0f, -h + 2.5f, 0.0f}, BLUE, &TitleManager::StartGame);
    if (_playButton != nullptr) {
        _playButton->SetText("Play");
    }
    _tutorialButton =
        MakeButton(ButtonTemplate, {0.0f, -h + 1.25f, 0.0f}, RED, &TitleManager::StartTutorial);
    if (_tutorialButton != nullptr) {
        _tutorialButton->SetText("How To Play");
    }
    // Today's dice, the same for every player: above the demon, whose face the column below
    // leaves clear.
    _dailyButton =
        MakeButton(ButtonTemplate, {0.0f, -h + 5.0f, 0.0f}, GREEN, &TitleManager::StartDaily);
    if (_dailyButton != nullptr) {
        _dailyButton->SetText("Daily Game");
    }
    // Covers a sign-in that was finished before the buttons existed; a later one shows the button
    // through OnLeaderboardsAuthenticated.
    SetButtonShown(_leaderboardButton, LeaderboardManager::Instance != nullptr &&
                                           LeaderboardManager::Instance->IsAuthenticated());
}

void TitleManager::OnLeaderboardsAuthenticated() {
    SetButtonShown(_leaderboardButton, true);
}

// "Back" is not in this list, so it still takes taps while the options are open. EnableButtons
// must undo both calls for the same five.
void TitleManager::DisableButtons() {
    for (UIButton* button :
         {_leaderboardButton, _optionsButton, _playButton, _tutorialButton, _dailyButton}) {
        if (button != nullptr) {
            button->DisableTouch();
            button->SetDisabled(true);
        }
    }
}

void TitleManager::EnableButtons() {
    for (UIButton* button :
         {_leaderboardButton, _optionsButton, _playButton, _tutorialButton, _dailyButton}) {
        if (button != nullptr) {
            button->EnableTouch();
            button->SetDisabled(false);
        }
    }
}

// Repeats StartGame's guard because the seed is handed over first: without it, a tap that
// StartGame ignores would still change the seed of the game already on its way.
void TitleManager::StartDaily() {
    if (_waitForTransition || _leaving) {
        return;
    }
    GameSeed::PlayOnce(Daily::Seed(Daily::DayNumber(platform::Time::UtcSeconds())));
    StartGame();
}

void TitleManager::StartGame() {
    // The curtain is already on its way; a second tap must not send it back down.
    if (_waitForTransition || _leaving) {
        return;
    }
    if (Transition::Instance != nullptr) {
        Transition::Instance->Show();
    }
    // Set even when there is no Transition, since Update loads the game only on this flag.
    _waitForTransition = true;
}

void TitleManager::StartTutorial() {
    if (_waitForTransition || _leaving) {
        return;
    }
    // Leaves without the curtain, so the flag goes up here; it stops Update and makes further taps
    // on the start buttons do nothing.
    _leaving = true;
    platform::SceneManager::LoadScene(static_cast<int>(Enums::Scene::TUTORIAL_1));
}

void TitleManager::ShowLeaderboard() {
    if (LeaderboardManager::Instance != nullptr) {
        LeaderboardManager::Instance->ShowLeaderboard();
    }
}

// Refused once a game or tutorial is starting, so no sheet opens over a title that is about to go,
// and refused while already open, so a second sheet is never stacked on the first.
void TitleManager::ShowOptions() {
    if (OptionsOpen() || _waitForTransition || _leaving) {
        return;
    }
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL_MENU);
    if (_overlay != nullptr) {
        _overlay->FadeTo(OPTIONS_OVERLAY_ALPHA, OPTIONS_FADE_TIME);
    }
    const float h = Util::GetScreenHeightInUnits() / 2.0f;
    if (PanelTemplate) {
        if (GameObject* o = platform::Scene::Instantiate(PanelTemplate)) {
            _optionsPanel = o->GetComponent<UIPanel>();
        }
    }
    if (_optionsPanel == nullptr) {
        return;
    }
    GameObject* sheet = &_optionsPanel->GetGameObject();
    // Below the corner buttons however far a notch pushes them down.
    const float top = std::min(4.4f, Util::GetSafeTopInUnits() - CORNER_INSET - 0.75f);
    // Centre and height are derived from the two edges. A safe top of 7 gives top = 4.4, so the
    // centre is 0.475 and the height 7.85, reaching from 4.4 down to -3.45. A safe top of 5 gives
    // top = 3.5, and only the upper edge moves.
    _optionsPanel->Frame({0.0f, (top - SHEET_BOTTOM) / 2.0f, 0.0f}, {6.1f, top + SHEET_BOTTOM});
    // Makes one line of text as a child of the sheet, on the same layer as "Back". A missing
    // template or object just leaves that line out.
    const auto label = [&](Vec3 position, const std::string& text) {
        if (!LabelTemplate) {
            return;
        }
        GameObject* object = platform::Scene::Instantiate(LabelTemplate, sheet);
        if (object == nullptr) {
            return;
        }
        object->GetTransform().SetLocalPosition(position);
        if (auto* l = object->GetComponent<UILabel>()) {
            l->SetText(text);
            l->SetSortingLayer(OVERLAY_LAYER);
        }
    };
    label({0.0f, top - 0.75f, 0.0f}, CREDITS);
    const int highScore =
        SaveManager::Instance != nullptr ? SaveManager::Instance->Data.HighScore : 0;
    label({0.0f, 2.7f, 0.0f}, "High Score: " + std::to_string(highScore));
    if (RuleTemplate) {
        if (GameObject* rule = platform::Scene::Instantiate(RuleTemplate, sheet)) {
            rule->GetTransform().SetLocalPosition({0.0f, 2.35f, 0.0f});
        }
    }
    if (OptionsMenuTemplate) {
        platform::Scene::Instantiate(OptionsMenuTemplate, sheet);
    }
    const Vec3 backAt{0.0f, -h + 1.25f, 0.0f};
    // MakeButton builds at the scene root, so the button is then moved under the sheet to belong
    // to it. With h = 5 it starts at y = -8.75 and rises to -3.75.
    if (UIButton* back = MakeButton(ButtonTemplate, backAt - Vec3{0.0f, BUTTON_RISE, 0.0f}, RED,
                                    &TitleManager::CloseOptions)) {
        back->GetGameObject().SetParent(sheet);
        back->SetText("Back");
        back->SetSortingLayer(OVERLAY_LAYER);
        back->MoveTo(backAt, BACK_RISE_TIME, EasingMethod::BACK_OUT);
    }
    _optionsPanel->Open(OPTIONS_FADE_TIME, false);
    DisableButtons();
}

// Both Escape and "Back" lead here; the guard makes a second call harmless, so the sheet is closed
// once.
void TitleManager::CloseOptions() {
    if (!OptionsOpen()) {
        return;
    }
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL);
    // The sheet fades with the dimming and then goes; "Back" still finishes its own tap.
    _optionsPanel->Close(OPTIONS_FADE_TIME);
    // Dropped while the sheet is still fading, so the title no longer reaches for a panel that is
    // on its way out.
    _optionsPanel = nullptr;
    if (_overlay != nullptr) {
        _overlay->FadeOut(OPTIONS_FADE_TIME);
    }
    EnableButtons();
}

// Reached from Start for a resumed session and from Update after the curtain. Raising _leaving
// keeps Update from asking for the load again in later frames.
void TitleManager::LoadGame() {
    _waitForTransition = false;
    _leaving = true;
    platform::SceneManager::LoadScene(static_cast<int>(Enums::Scene::GAME));
}
