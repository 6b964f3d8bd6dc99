// The popup that announces a special clear: it grants the clear's reward, rises into the middle
// of the screen, bursts into dust and sinks away again.
#pragma once

#include "game/Enums.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class UILabel;
class UIPanel;

class BonusPopup final : public platform::Component {
public:
    // Scene data.
    platform::Template TitleLabelPrefab;
    platform::Template MessageLabelPrefab;

    bool IsMoving = false;

    void Awake() override;
    void Update() override;

    // Fills in the texts, applies the move's reward and slides into the middle.
    void Show(Enums::SpecialMoves move);
    void Hide();
    // A slide from where the popup stands; asking for the place it already holds does nothing.
    void MoveTo(platform::Vec3 position, float time, Enums::EasingMethod easingMethod);
    void AddDust(int count, float force);

private:
    // The plate the texts stand on; it pops up as the popup arrives.
    UIPanel* _panel = nullptr;
    UILabel* _title = nullptr;
    UILabel* _message = nullptr;
    platform::Vec3 _middlePosition{};
    platform::Vec3 _bottomPosition{};
    platform::Vec3 _startPosition{};
    platform::Vec3 _targetPosition{};
    float _currentTime = 0.0f;
    float _desiredTime = 0.0f;
    Enums::EasingMethod _easingMethod = Enums::EasingMethod::BACK_OUT;
    bool _leaving = false;  // sliding out below the screen
};
