// Page set-up and page turning.
#include "ui/TutorialManager.h"

#include "platform/render/SpriteRenderer.h"

#include "game/Enums.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/ColorUtil.h"
#include "presentation/ScreenMeasures.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace {
constexpr int LAST_STEP = 4;
}  // namespace

void TutorialManager::Awake() {
    // The result is kept because a component that fails the claim still gets its later calls;
    // Start and Update test it and do nothing then.
    _active = platform::ClaimInstance(Instance, this);
}

void TutorialManager::Start() {
    if (!_active) {
        return;
    }
    SetupTitle();
    SetupButton();
    SetupPageDots();
    SetupBackButton();
}

void TutorialManager::PreviousStep() {
    if (Step > 1 && Step <= LAST_STEP) {
        // The page before is Step - 1 and its scene index is one higher, which gives Step itself:
        // page 3 loads scene 3, which is page 2. Page 1, or a Step out of range, goes to the title
        // instead.
        platform::SceneManager::LoadScene(Step);
    } else {
        platform::SceneManager::LoadScene(static_cast<int>(Enums::Scene::TITLE));
    }
}

void TutorialManager::SetupPageDots() {
    if (!PageDotPrefab) {
        return;
    }
    // Four dots just above the button, under the page's last line, this page's in bone white,
    // the others dim.
    const float y = -Util::GetScreenHeightInUnits() / 2 + 2.02f;
    for (int page = 1; page <= LAST_STEP; ++page) {
        platform::GameObject* dot = platform::Scene::Instantiate(PageDotPrefab, &GetGameObject());
        // Subtracting 2.5, the mean of 1 to 4, centres the row: the dots land at x = -0.675,
        // -0.225, 0.225 and 0.675.
        dot->GetTransform().SetLocalPosition({(static_cast<float>(page) - 2.5f) * 0.45f, y, 0.0f});
        if (auto* sprite = dot->GetComponent<platform::SpriteRenderer>()) {
            sprite->SetColor(page == Step ? Util::HexToColor("#F1EEE5")
                                          : platform::Color{1.0f, 1.0f, 1.0f, 0.3f});
        }
    }
}

void TutorialManager::SetupBackButton() {
    if (!BackButtonPrefab) {
        return;
    }
    platform::GameObject* button = platform::Scene::Instantiate(BackButtonPrefab, &GetGameObject());
    // Measured from the screen's bottom left corner, at the same height as the button SetupButton
    // makes, so the two share a row.
    button->GetTransform().SetLocalPosition({-Util::GetScreenWidthInUnits() / 2 + 0.85f,
                                             -Util::GetScreenHeightInUnits() / 2 + 1.25f, 0.0f});
    button->GetTransform().SetLocalScale({0.9f, 0.9f, 1.0f});
    if (auto* back = button->GetComponent<UIButton>()) {
        back->SetColor(Util::HexToColor("#F64F4F"));
        back->SetCallback([this] { PreviousStep(); });
    }
}

void TutorialManager::Update() {
    // A desktop or an Android back key must not trap the player inside the tutorial.
    if (_active && (platform::Input::GetKeyDown(platform::Key::ESCAPE) ||
                    platform::Input::GetKeyDown(platform::Key::BACK))) {
        // Leaves the tutorial from whichever page is up, unlike the back button, which turns one
        // page at a time.
        platform::SceneManager::LoadScene(static_cast<int>(Enums::Scene::TITLE));
    }
}

void TutorialManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void TutorialManager::NextStep() {
    if (Step >= 1 && Step < LAST_STEP) {
        // The following page is Step + 1 and its scene one higher again: page 1 loads scene 3,
        // which is page 2.
        platform::SceneManager::LoadScene(Step + 2);
    } else {
        platform::SceneManager::LoadScene(static_cast<int>(Enums::Scene::TITLE));
    }
}

void TutorialManager::SetupTitle() {
    if (!TitleLabelPrefab) {
        return;
    }
    platform::GameObject* title = platform::Scene::Instantiate(TitleLabelPrefab, &GetGameObject());
    title->GetTransform().SetLocalPosition({0.0f, Util::GetScreenHeightInUnits() / 2 - 2, 0.0f});
    _title = title->GetComponent<UILabel>();
    if (_title != nullptr) {
        _title->SetText("How To Play");
    }
}

void TutorialManager::SetupButton() {
    if (!UIButtonPrefab) {
        return;
    }
    platform::GameObject* button = platform::Scene::Instantiate(UIButtonPrefab, &GetGameObject());
    button->GetTransform().SetLocalPosition(
        {0.0f, -Util::GetScreenHeightInUnits() / 2 + 1.25f, 0.0f});
    _nextButton = button->GetComponent<UIButton>();
    if (_nextButton != nullptr) {
        // Only the caption changes on the last page; the callback is the same, and NextStep itself
        // goes to the title once Step reaches LAST_STEP.
        _nextButton->SetText(Step == LAST_STEP ? "Exit" : "Next");
        _nextButton->SetColor(Util::HexToColor("#1D9ACA"));
        _nextButton->SetCallback([this] { NextStep(); });
    }
}
