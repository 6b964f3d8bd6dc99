// The popup's texts and rewards per special move, its slides and its dust burst.
#include "ui/BonusPopup.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/Const.h"
#include "game/Deck.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "presentation/DustPooler.h"
#include "presentation/ScreenMeasures.h"
#include "services/AnalyticsManager.h"
#include "ui/Easing.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"

using platform::Vec3;

namespace {

// The Back curves overshoot a little less than their default: the popup is large and a full
// overshoot throws it visibly off the middle.
constexpr float POPUP_EASING_STRENGTH = 1.1f;
// Below this squared distance the popup already stands where it is sent (0.00001 units).
constexpr float ARRIVED_SQR_DISTANCE = 9.9999994e-11f;

UILabel* MakeLabel(const platform::Template& prefab, platform::GameObject* parent) {
    if (!prefab) {
        return nullptr;
    }
    platform::GameObject* object = platform::Scene::Instantiate(prefab, parent);
    UILabel* label = object != nullptr ? object->GetComponent<UILabel>() : nullptr;
    if (label != nullptr) {
        label->SetSortingLayer("Overlay UI");
    }
    return label;
}

struct Words final {
    const char* title = "";
    const char* message = "";
};

Words WordsOf(Enums::SpecialMoves move) {
    switch (move) {
        case Enums::SpecialMoves::SAME_VALUE:
            return {"Same Value", "Double Points"};
        case Enums::SpecialMoves::SAME_COLOR:
            return {"Same Color", "Double Points"};
        case Enums::SpecialMoves::ROW_AND_COLUMN:
            return {"Double Clear", "Triple Points\n+1 Reroll"};
        case Enums::SpecialMoves::NONE:
            break;
    }
    return {};
}

constexpr Enums::SpecialMoves MOVES[] = {Enums::SpecialMoves::SAME_VALUE,
                                         Enums::SpecialMoves::SAME_COLOR,
                                         Enums::SpecialMoves::ROW_AND_COLUMN};

}  // namespace

void BonusPopup::Awake() {
    platform::GameObject* self = &GetGameObject();
    if (platform::GameObject* panel = self->FindChild("Panel")) {
        _panel = panel->GetComponent<UIPanel>();
        self = panel;
    }
    _title = MakeLabel(TitleLabelPrefab, self);
    _message = MakeLabel(MessageLabelPrefab, self);
    if (_message != nullptr) {
        _message->GetTransform().SetLocalPosition({0.0f, -0.4f, 0.0f});
    }
    // A window keeps a texture ready for the largest of each label's lines: the first popup's
    // words take it instead of creating one on its frame.
    std::vector<std::string> titles, messages;
    for (const Enums::SpecialMoves move : MOVES) {
        titles.emplace_back(WordsOf(move).title);
        messages.emplace_back(WordsOf(move).message);
    }
    if (_title != nullptr) {
        _title->SetLaterTexts(std::move(titles));
    }
    if (_message != nullptr) {
        _message->SetLaterTexts(std::move(messages));
    }
    const float halfHeight = Util::GetScreenHeightInUnits() / 2.0f;
    _middlePosition = {0.0f, 0.0f, 0.0f};
    // Far enough below the bottom edge that the overshoot of the slide-out never shows it.
    _bottomPosition = {0.0f, -halfHeight - 4.0f, 0.0f};
    GetTransform().SetLocalPosition(_bottomPosition);
}

void BonusPopup::Show(Enums::SpecialMoves move) {
    if (move == Enums::SpecialMoves::NONE) {
        return;
    }
    const auto [title, message] = WordsOf(move);
    if (_title != nullptr) {
        _title->SetText(title);
    }
    if (_message != nullptr) {
        _message->SetText(message);
    }
    if (_panel != nullptr) {
        // The plate reaches a line further down for a two-line reward.
        const bool twoLines = std::string_view(message).find('\n') != std::string_view::npos;
        _panel->Frame({0.0f, twoLines ? -0.35f : -0.1f, 0.0f}, {5.4f, twoLines ? 2.7f : 2.2f});
        _panel->Open(Const::POPUP_MOVE_TIME, true);
    }
    // The reward lands now, while the cleared dice still wait to burst, so every one of them
    // scores at the new multiplier.
    if (GameManager::Instance != nullptr) {
        GameManager::Instance->SetScoreMultiplier(Rules::MultiplierOf(move));
    }
    if (Deck::Instance != nullptr && Rules::RerollBonusOf(move) != 0) {
        Deck::Instance->AdjustRerolls(Rules::RerollBonusOf(move));
    }
    if (AnalyticsManager::Instance != nullptr) {
        AnalyticsManager::Instance->RecordSpecialMove(move);
    }
    _leaving = false;
    MoveTo(_middlePosition, Const::POPUP_MOVE_TIME, Enums::EasingMethod::BACK_OUT);
}

void BonusPopup::Hide() {
    MoveTo(_bottomPosition, Const::POPUP_MOVE_TIME, Enums::EasingMethod::BACK_IN);
    _leaving = IsMoving;
}

void BonusPopup::MoveTo(Vec3 position, float time, Enums::EasingMethod easingMethod) {
    const Vec3 here = GetTransform().LocalPosition();
    if ((here - position).SqrMagnitude() < ARRIVED_SQR_DISTANCE) {
        return;
    }
    _startPosition = here;
    _targetPosition = position;
    _currentTime = 0.0f;
    _desiredTime = time;
    _easingMethod = easingMethod;
    IsMoving = true;
}

void BonusPopup::Update() {
    if (!IsMoving) {
        return;
    }
    _currentTime += platform::Time::DeltaTime();
    platform::Transform& transform = GetTransform();
    if (_currentTime >= _desiredTime) {
        transform.SetLocalPosition(_targetPosition);
        IsMoving = false;
        if (_leaving) {
            // Gone below the screen, its words go too, at once: nothing asks for them while it
            // waits (a window would make them again every time they were swept as idle), and the
            // texture they hold is free for the next popup's words.
            _leaving = false;
            for (UILabel* label : {_title, _message}) {
                if (label != nullptr) {
                    label->LetGo();
                }
            }
        }
        return;
    }
    const float k = Easing::Lerp(_currentTime / _desiredTime, _easingMethod, POPUP_EASING_STRENGTH);
    transform.SetLocalPosition(_startPosition + (_targetPosition - _startPosition) * k);
}

void BonusPopup::AddDust(int count, float force) {
    if (DustPooler::Instance == nullptr) {
        return;
    }
    const Vec3 centre = GetTransform().Position();
    for (int i = 0; i < count; ++i) {
        // Drawn one coordinate at a time, x first, so a seeded game replays the same burst.
        const float x = platform::Random::Range(-2.5f, 2.5f);
        const float y = platform::Random::Range(-1.5f, 1.5f);
        if (Dust* dust = DustPooler::Instance->GetDustParticle()) {
            dust->Init(centre + Vec3{x, y, 0.0f}, force);
        }
    }
}
