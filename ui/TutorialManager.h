// Runs one page of the tutorial: its title, and the button that turns to the next page or, on
// the last one, leaves for the title screen.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class UIButton;
class UILabel;

class TutorialManager final : public platform::Component {
public:
    static inline TutorialManager* Instance = nullptr;

    // Scene data: the templates of the title and of the button, and the page number (1 to 4).
    platform::Template TitleLabelPrefab;
    platform::Template UIButtonPrefab;
    platform::Template BackButtonPrefab;
    platform::Template PageDotPrefab;
    int Step = 1;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The button's callback: the following page, or the title screen after the last one.
    void NextStep();
    // The way back: the page before, or the title from the first page.
    void PreviousStep();

private:
    void SetupTitle();
    void SetupButton();
    void SetupPageDots();
    void SetupBackButton();

    UILabel* _title = nullptr;
    UIButton* _nextButton = nullptr;
    bool _active = false;
};
