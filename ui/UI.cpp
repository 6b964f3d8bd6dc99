// The HUD's set-up, its answers to the state machine, the popup timeline, the pause menu and the
// game-over screen.
#include "ui/UI.h"

#include <string>
#include <vector>

#include "game/Const.h"
#include "game/GameManager.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/ColorUtil.h"
#include "presentation/GameCamera.h"
#include "presentation/ScreenMeasures.h"
#include "services/AnalyticsManager.h"
#include "services/HapticsManager.h"
#include "services/LeaderboardManager.h"
#include "services/SoundManager.h"
#include "ui/BonusPopup.h"
#include "ui/Overlay.h"
#include "ui/ScoreHolder.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"

using Enums::EasingMethod;
using Enums::State;
using platform::GameObject;
using platform::Vec3;

namespace {

constexpr const char* BLUE = "#1D9ACA";
constexpr const char* RED = "#F64F4F";
constexpr const char* GREEN = "#2AAD1E";
constexpr const char* OVERLAY_LAYER = "Overlay UI";

// The popup timeline, in seconds since the popup was asked for: it has arrived after its slide
// in, rests until REST_END and has left once its slide out is over.
constexpr float POPUP_ARRIVED = Const::POPUP_MOVE_TIME;
constexpr float POPUP_REST_END = Const::POPUP_MOVE_TIME + Const::POPUP_DISPLAY_TIME;
constexpr float POPUP_GONE = POPUP_REST_END + Const::POPUP_MOVE_TIME;
constexpr float POPUP_OVERLAY_ALPHA = 0.5f;
constexpr int POPUP_DUST_COUNT = 100;
constexpr float POPUP_DUST_FORCE = 5.0f;

constexpr float MENU_OVERLAY_ALPHA = 0.85f;
// The score panel's centre from the screen's left edge: its left edge a quarter unit inside.
constexpr float SCORE_PANEL_INSET = 2.05f;
// The pause button's scale: 0.88 x 0.9 units, 48 CSS pixels or more on a phone.
constexpr float PAUSE_SCALE = 0.8f;
// The row's half height, and the height the demon's horns reach above the screen's middle:
// a row lower than that stands between the horns, scaled down.
constexpr float HUD_ROW_HALF_HEIGHT = 0.45f;
constexpr float HORN_TOP = 5.7f;
constexpr float BETWEEN_HORNS_SCALE = 0.8f;
constexpr float BETWEEN_HORNS_SCORE_X = -0.7f;
constexpr float BETWEEN_HORNS_PAUSE_X = 1.6f;
// The sheets' width: most of the narrowest screen, a margin either side.
constexpr float SHEET_WIDTH = 6.1f;
// Menu buttons start this far below their places and rise into them.
constexpr float BUTTON_RISE = 5.0f;
// The steps the game-over sheet is built in.
// The steps that make the sheet's parts; after them, one step lays out the sheet itself, one each
// of its parts (a browser measures every line there, so a step of its own keeps the load's units
// short), and the last puts it away.
constexpr int GAME_OVER_MAKING_STEPS = 2;
// The game-over buttons' places above the screen's bottom edge.
constexpr float LEADERBOARD_ABOVE_BOTTOM = 3.75f;
constexpr float TRY_AGAIN_ABOVE_BOTTOM = 2.5f;
constexpr float EXIT_ABOVE_BOTTOM = 1.25f;

float HalfHeight() {
    return Util::GetScreenHeightInUnits() / 2.0f;
}

void LayOutAhead(const GameObject& object) {
    platform::RenderSystem::Prepare(object);
    for (const GameObject* child : object.Children()) {
        LayOutAhead(*child);
    }
}

Vec3 AboveBottom(float y) {
    return {0.0f, y - HalfHeight(), 0.0f};
}

bool CurrentStateIs(State state) {
    return GameManager::Instance != nullptr && GameManager::Instance->GetCurrentState() == state;
}

// The widest a score can be written: as many digits as the highest score, each of them every
// digit in turn (a font's digits need not share one width).
std::vector<std::string> WidestScores() {
    const size_t digits = std::to_string(Const::MAX_SCORE).size();
    std::vector<std::string> widest;
    for (char d = '0'; d <= '9'; ++d) {
        widest.emplace_back(digits, d);
    }
    return widest;
}

int CurrentScore() {
    return GameManager::Instance != nullptr ? GameManager::Instance->Score : 0;
}

void EndSession() {
    if (SessionManager::Instance != nullptr) {
        SessionManager::Instance->EndSession();
    }
}

}  // namespace

void UI::Awake() {
    _active = platform::ClaimInstance(Instance, this);
    if (!_active) {
        return;
    }
    GameObject* self = &GetGameObject();

    if (PauseButtonPrefab) {
        if (GameObject* o = platform::Scene::Instantiate(PauseButtonPrefab, self)) {
            _pauseButton = o->GetComponent<UIButton>();
            o->GetTransform().SetLocalScale({PAUSE_SCALE, PAUSE_SCALE, 1.0f});
            o->SetActive(false);
        }
    }
    if (_pauseButton != nullptr) {
        _pauseButton->SetCallback([this] { OnPause(); });
        _pauseButton->SetColor(Util::HexToColor(BLUE));
    }
    if (OverlayPrefab) {
        if (GameObject* o = platform::Scene::Instantiate(OverlayPrefab)) {
            _overlay = o->GetComponent<Overlay>();
        }
    }
    if (ScoreHolderPrefab) {
        if (GameObject* o = platform::Scene::Instantiate(ScoreHolderPrefab, self)) {
            _scoreHolder = o->GetComponent<ScoreHolder>();
            o->SetActive(false);
        }
    }
    if (BonusPopupPrefab) {
        if (GameObject* o = platform::Scene::Instantiate(BonusPopupPrefab)) {
            _bonusPopup = o->GetComponent<BonusPopup>();
        }
    }
}

void UI::Start() {
    if (!_active) {
        return;
    }
    // Placed here rather than at creation: the screen's measures are settled by the first frame.
    // The row hangs from the safe area's top edge, clear of a notch however the insets split.
    const float rowY = Util::GetSafeTopInUnits() - 0.75f;
    GetTransform().SetLocalPosition({0.0f, rowY, 0.0f});
    const float w = Util::GetScreenWidthInUnits() / 2.0f;
    // The score panel hangs from the screen's left edge as the pause button from its right,
    // so a tablet's wider screen keeps the row's shape. When a notch pushes the row down to the
    // demon's horns, the row closes in between them, a little smaller.
    const bool onTheHorns = rowY - HUD_ROW_HALF_HEIGHT < HORN_TOP;
    const float scale = onTheHorns ? BETWEEN_HORNS_SCALE : 1.0f;
    if (_pauseButton != nullptr) {
        const float x = onTheHorns ? BETWEEN_HORNS_PAUSE_X : w - 0.75f;
        _pauseButton->GetTransform().SetLocalPosition({x, 0.0f, 0.0f});
        _pauseButton->GetTransform().SetLocalScale(
            {PAUSE_SCALE * scale, PAUSE_SCALE * scale, 1.0f});
    }
    if (_scoreHolder != nullptr) {
        const float x = onTheHorns ? BETWEEN_HORNS_SCORE_X : -w + SCORE_PANEL_INSET;
        _scoreHolder->GetTransform().SetLocalPosition({x, 0.0f, 0.0f});
        _scoreHolder->GetTransform().SetLocalScale({scale, scale, 1.0f});
    }
}

void UI::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void UI::OnStateStart(State state) {
    if (!_active) {
        return;
    }
    switch (state) {
        case State::PLAY:
            EnablePause();
            RefreshScore();
            _pendingSpecialMove = Enums::SpecialMoves::NONE;
            break;
        case State::PAUSED:
            ShowPause();
            break;
        case State::WAIT_FOR_POPUP:
            ShowPopup();
            break;
        case State::GAME_OVER:
            ShowGameOver();
            break;
        default:
            break;
    }
}

void UI::OnStateEnd(State state) {
    if (_active && state == State::PLAY) {
        DisablePause();
    }
}

void UI::RefreshScore() {
    if (_scoreHolder == nullptr) {
        return;
    }
    _scoreHolder->RefreshScore();
    _scoreHolder->GetGameObject().SetActive(true);
}

void UI::Update() {
    if (!_active) {
        return;
    }
    // Escape does on a desktop what the pause button and "Resume" do on a phone.
    if (platform::Input::GetKeyDown(platform::Key::ESCAPE)) {
        if (CurrentStateIs(State::PLAY)) {
            OnPause();
        } else if (CurrentStateIs(State::PAUSED)) {
            Resume();
        }
    }
    if (!CurrentStateIs(State::WAIT_FOR_POPUP)) {
        return;
    }
    _popupTimer += platform::Time::DeltaTime();
    if (_bonusPopup != nullptr && _bonusPopup->IsMoving) {
        return;
    }
    if (_popupTimer > POPUP_GONE) {
        GameManager::Instance->CompleteState(State::WAIT_FOR_POPUP);
    } else if (_popupTimer > POPUP_REST_END) {
        // Asked again on every frame of the slide out's end; the popup ignores a slide to where
        // it already stands, so the state completes instead of the slide restarting.
        if (_bonusPopup != nullptr) {
            _bonusPopup->Hide();
        }
        if (_overlay != nullptr) {
            _overlay->FadeOut(Const::POPUP_MOVE_TIME);
        }
    } else if (_popupTimer > POPUP_ARRIVED && !_popupSoundPlayed) {
        if (_bonusPopup != nullptr) {
            _bonusPopup->AddDust(POPUP_DUST_COUNT, POPUP_DUST_FORCE);
        }
        if (SoundManager::Instance != nullptr) {
            SoundManager::Instance->PlayPopup();
        }
        if (HapticsManager::Instance != nullptr) {
            HapticsManager::Instance->Success();
        }
        if (GameCamera::Instance != nullptr) {
            GameCamera::Instance->Shake(Const::DICE_SHATTER_SHAKE_DURATION,
                                        Const::DICE_SHATTER_SHAKE_AMOUNT);
        }
        _popupSoundPlayed = true;
    }
}

void UI::OnTouchEnd(Vec3) {
    // Only a popup at rest can be waved away; one still arriving or already leaving goes on.
    if (_active && CurrentStateIs(State::WAIT_FOR_POPUP) && _popupTimer > POPUP_ARRIVED &&
        _popupTimer < POPUP_REST_END) {
        _popupTimer = POPUP_REST_END;
    }
}

void UI::ShowPopup() {
    if (_pendingSpecialMove == Enums::SpecialMoves::NONE || _bonusPopup == nullptr) {
        if (GameManager::Instance != nullptr) {
            GameManager::Instance->CompleteState(State::WAIT_FOR_POPUP);
        }
        return;
    }
    _bonusPopup->Show(_pendingSpecialMove);
    _popupTimer = 0.0f;
    _popupSoundPlayed = false;
    if (_overlay != nullptr) {
        _overlay->FadeTo(POPUP_OVERLAY_ALPHA, Const::POPUP_MOVE_TIME);
    }
}

void UI::EnablePause() {
    if (_pauseButton == nullptr) {
        return;
    }
    _pauseButton->EnableTouch();
    _pauseButton->SetDisabled(false);
    _pauseButton->GetGameObject().SetActive(true);
}

void UI::DisablePause() {
    if (_pauseButton == nullptr) {
        return;
    }
    _pauseButton->DisableTouch();
    _pauseButton->SetDisabled(true);
}

void UI::OnPause() {
    // A drag or a clear in progress keeps the game going; the button still answers the tap.
    if (CurrentStateIs(State::PLAY)) {
        GameManager::Instance->AddState(State::PAUSED);
    }
}

UIPanel* UI::MakePanel(Vec3 centre, platform::Vec2 size) {
    if (!PanelPrefab) {
        return nullptr;
    }
    GameObject* object = platform::Scene::Instantiate(PanelPrefab);
    UIPanel* panel = object != nullptr ? object->GetComponent<UIPanel>() : nullptr;
    if (panel != nullptr) {
        panel->Frame(centre, size);
    }
    return panel;
}

GameObject* UI::Parent() const {
    return _panel != nullptr ? &_panel->GetGameObject() : nullptr;
}

GameObject* UI::MakeLabel(const platform::Template& prefab, Vec3 position,
                          const std::string& text) {
    if (!prefab) {
        return nullptr;
    }
    GameObject* object = platform::Scene::Instantiate(prefab, Parent());
    if (object == nullptr) {
        return nullptr;
    }
    object->GetTransform().SetLocalPosition(position);
    if (auto* label = object->GetComponent<UILabel>()) {
        label->SetText(text);
        label->SetSortingLayer(OVERLAY_LAYER);
    }
    return object;
}

UIButton* UI::MakeButton(const std::string& text, Vec3 position, const char* color,
                         void (UI::*step)()) {
    if (!ButtonPrefab) {
        return nullptr;
    }
    GameObject* object = platform::Scene::Instantiate(ButtonPrefab, Parent());
    UIButton* button = object != nullptr ? object->GetComponent<UIButton>() : nullptr;
    if (button == nullptr) {
        return nullptr;
    }
    object->GetTransform().SetLocalPosition(position);
    button->SetText(text);
    button->SetColor(Util::HexToColor(color));
    // The menus stand at the scene root, so a tap must not reach a HUD that has gone.
    button->SetCallback([this, step] {
        if (Instance == this) {
            (this->*step)();
        }
    });
    button->SetSortingLayer(OVERLAY_LAYER);
    return button;
}

void UI::HideHudRow() {
    if (_pauseButton != nullptr) {
        _pauseButton->GetGameObject().SetActive(false);
    }
    if (_scoreHolder != nullptr) {
        _scoreHolder->GetGameObject().SetActive(false);
    }
}

void UI::ShowPause() {
    const float h = HalfHeight();
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL_MENU);
    if (_overlay != nullptr) {
        _overlay->FadeTo(MENU_OVERLAY_ALPHA, Const::PAUSE_TIME);
    }
    HideHudRow();

    // The sheet holds the header and the settings; the two buttons stand below it, on it too,
    // so nothing of the game underneath answers a touch while it is open.
    _panel = MakePanel({0.0f, 0.375f, 0.0f}, {SHEET_WIDTH, 7.65f});
    MakeLabel(BigLabelPrefab, {0.0f, 3.45f, 0.0f}, "PAUSED");
    const int highScore =
        SaveManager::Instance != nullptr ? SaveManager::Instance->Data.HighScore : 0;
    MakeLabel(LabelPrefab, {0.0f, 2.75f, 0.0f}, "High Score: " + std::to_string(highScore));
    if (RulePrefab) {
        if (GameObject* rule = platform::Scene::Instantiate(RulePrefab, Parent())) {
            rule->GetTransform().SetLocalPosition({0.0f, 2.4f, 0.0f});
        }
    }
    if (OptionsMenuPrefab) {
        platform::Scene::Instantiate(OptionsMenuPrefab, Parent());
    }
    const Vec3 resumeAt{0.0f, -h + 2.5f, 0.0f};
    if (UIButton* resume =
            MakeButton("Resume", resumeAt - Vec3{0.0f, BUTTON_RISE, 0.0f}, BLUE, &UI::Resume)) {
        resume->MoveTo(resumeAt, 0.75f, EasingMethod::BACK_OUT);
    }
    const Vec3 exitAt{0.0f, -h + 1.25f, 0.0f};
    if (UIButton* exit =
            MakeButton("Exit", exitAt - Vec3{0.0f, BUTTON_RISE, 0.0f}, RED, &UI::Exit)) {
        exit->MoveTo(exitAt, 1.0f, EasingMethod::BACK_OUT);
    }
    if (_panel != nullptr) {
        _panel->Open(Const::PAUSE_TIME, false);
    }
}

void UI::Resume() {
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL);
    if (_overlay != nullptr) {
        _overlay->FadeOut(Const::PAUSE_TIME);
    }
    // The sheet fades out with the dimming and then goes; from now on nothing on it answers.
    if (_panel != nullptr) {
        _panel->Close(Const::PAUSE_TIME);
        _panel = nullptr;
    }
    if (GameManager::Instance != nullptr) {
        GameManager::Instance->CompleteState(State::PAUSED);
    }
}

bool UI::BeforeFirstUpdate() {
    return _active && BuildGameOverSheet();
}

bool UI::BuildGameOverSheet() {
    // Each step puts its parts on the sheet, which stays up (its parts woken as they are made)
    // until the last step puts it away.
    if (_gameOverBuilt) {
        return false;
    }
    _panel = _gameOver.panel;
    switch (_gameOverStep++) {
        case 0: {
            _panel = _gameOver.panel = MakePanel({0.0f, 1.45f, 0.0f}, {SHEET_WIDTH, 5.5f});
            if (_panel == nullptr) {
                _gameOverBuilt = true;
                return false;
            }
            _panel->GetGameObject().SetName("Game Over Sheet");
            // Its fixed words are named for the scene's load to make; the score's are written in
            // when the game ends.
            const auto later = [](GameObject* object) {
                if (auto* label = object != nullptr ? object->GetComponent<UILabel>() : nullptr) {
                    label->SetShownLater();
                }
            };
            later(MakeLabel(BigLabelPrefab, {0.0f, 3.45f, 0.0f}, "GAME OVER"));
            later(MakeLabel(LabelPrefab, {0.0f, 2.3f, 0.0f},
                            "No More Valid Moves.\n\nYour Soul Now Belongs To Ozrith."));
            if (RulePrefab) {
                if (GameObject* rule = platform::Scene::Instantiate(RulePrefab, Parent())) {
                    rule->GetTransform().SetLocalPosition({0.0f, 1.45f, 0.0f});
                }
            }
            const auto labelOf = [](GameObject* object) {
                return object != nullptr ? object->GetComponent<UILabel>() : nullptr;
            };
            _gameOver.score = labelOf(MakeLabel(MediumLabelPrefab, {0.0f, 0.5f, 0.0f}, ""));
            _gameOver.verdict = labelOf(MakeLabel(LabelPrefab, {0.0f, -0.5f, 0.0f}, ""));
            // The score is known only when the game ends, but not how wide its line can be: a
            // window keeps a texture ready for the widest, so the game-over frame creates none.
            const std::vector<std::string> widest = WidestScores();
            if (_gameOver.score != nullptr) {
                std::vector<std::string> scores;
                for (const std::string& digits : widest) {
                    scores.push_back("Score: " + digits);
                }
                _gameOver.score->SetLaterTexts(std::move(scores));
            }
            if (_gameOver.verdict != nullptr) {
                std::vector<std::string> verdicts{"New High Score!"};
                for (const std::string& digits : widest) {
                    verdicts.push_back("High Score: " + digits);
                }
                _gameOver.verdict->SetLaterTexts(std::move(verdicts));
            }
            if (FlourishPrefab) {
                if (GameObject* flourish = platform::Scene::Instantiate(FlourishPrefab, Parent())) {
                    flourish->GetTransform().SetLocalPosition({0.0f, 0.0f, 0.0f});
                }
            }
            break;
        }
        case 1: {
            // The buttons wait below their places and rise into them when the sheet opens.
            const Vec3 below{0.0f, BUTTON_RISE, 0.0f};
            _gameOver.leaderboard =
                MakeButton("Leaderboard", AboveBottom(LEADERBOARD_ABOVE_BOTTOM) - below, GREEN,
                           &UI::ShowLeaderboard);
            _gameOver.tryAgain = MakeButton(
                "Try Again", AboveBottom(TRY_AGAIN_ABOVE_BOTTOM) - below, BLUE, &UI::Restart);
            _gameOver.exit =
                MakeButton("Exit", AboveBottom(EXIT_ABOVE_BOTTOM) - below, RED, &UI::Exit);
            break;
        }
        default: {
            // Laid out now as it will be drawn (its lines measured at their size), a part a step,
            // its words named for the scene's load to make and keep, so the sheet's first frames
            // only draw.
            GameObject& sheet = _panel->GetGameObject();
            const auto& parts = sheet.Children();
            const size_t step = static_cast<size_t>(_gameOverStep - 1 - GAME_OVER_MAKING_STEPS);
            if (step == 0) {
                platform::RenderSystem::Prepare(sheet);
            } else if (step <= parts.size()) {
                LayOutAhead(*parts[step - 1]);
            } else {
                for (auto* text : sheet.GetComponentsInChildren<platform::TextRenderer>(true)) {
                    text->SetShownLater(true);
                }
                _panel->Stow();
                _gameOverBuilt = true;
            }
            break;
        }
    }
    _panel = nullptr;
    return !_gameOverBuilt;
}

void UI::ShowGameOver() {
    platform::Audio::SetMusicVolume(Const::MUSIC_VOL_MENU);
    if (SoundManager::Instance != nullptr) {
        SoundManager::Instance->PlayGameOver();
    }
    if (HapticsManager::Instance != nullptr) {
        HapticsManager::Instance->Failure();
    }
    if (_overlay != nullptr) {
        _overlay->FadeTo(MENU_OVERLAY_ALPHA, Const::GAME_OVER_TIME);
    }
    HideHudRow();
    // Should the game end before the sheet is all built, what is left of it is built now.
    while (BuildGameOverSheet()) {
    }

    // Both read before the score is submitted, which may raise the stored best to this score.
    const int score = CurrentScore();
    const int best = SaveManager::Instance != nullptr ? SaveManager::Instance->Data.HighScore : 0;
    if (_gameOver.score != nullptr) {
        _gameOver.score->SetText("Score: " + std::to_string(score));
    }
    if (_gameOver.verdict != nullptr) {
        _gameOver.verdict->SetText(score > best ? std::string("New High Score!")
                                                : "High Score: " + std::to_string(best));
    }
    // Without a signed-in leaderboard the button stays below the screen, out of reach.
    if (_gameOver.leaderboard != nullptr && LeaderboardManager::Instance != nullptr &&
        LeaderboardManager::Instance->IsAuthenticated()) {
        _gameOver.leaderboard->MoveTo(AboveBottom(LEADERBOARD_ABOVE_BOTTOM), 0.5f,
                                      EasingMethod::BACK_OUT);
    }
    if (_gameOver.tryAgain != nullptr) {
        _gameOver.tryAgain->MoveTo(AboveBottom(TRY_AGAIN_ABOVE_BOTTOM), 0.75f,
                                   EasingMethod::BACK_OUT);
    }
    if (_gameOver.exit != nullptr) {
        _gameOver.exit->MoveTo(AboveBottom(EXIT_ABOVE_BOTTOM), 1.0f, EasingMethod::BACK_OUT);
    }
    _panel = _gameOver.panel;
    _gameOver = {};
    if (_panel != nullptr) {
        // Texts and buttons appear with the sheet, not ahead of it.
        _panel->Open(Const::GAME_OVER_TIME, false);
    }
    if (SaveManager::Instance != nullptr) {
        SaveManager::Instance->SubmitScore(score);
    }
    // A game that has ended is not offered again, even if the app is closed on this screen.
    EndSession();
}

void UI::Restart() {
    // Once the scene load has pushed its own states a second tap finds another state on top.
    if (!CurrentStateIs(State::GAME_OVER)) {
        return;
    }
    if (AnalyticsManager::Instance != nullptr) {
        AnalyticsManager::Instance->RecordRestart(CurrentScore());
    }
    EndSession();
    GameManager::Instance->LoadScene(Enums::Scene::GAME);
}

void UI::Exit() {
    if (!CurrentStateIs(State::PAUSED) && !CurrentStateIs(State::GAME_OVER)) {
        return;
    }
    if (AnalyticsManager::Instance != nullptr) {
        AnalyticsManager::Instance->RecordGameExit(CurrentScore());
    }
    // Leaving from the pause menu abandons the game: the title must not resume it.
    EndSession();
    GameManager::Instance->LoadScene(Enums::Scene::TITLE);
}

void UI::ShowLeaderboard() {
    if (LeaderboardManager::Instance != nullptr) {
        LeaderboardManager::Instance->ShowLeaderboard();
    }
}
