// The five rows, their places, their starting states and the store operation each one calls.
#include "ui/OptionsMenu.h"

#include <array>

#include "persistence/SaveManager.h"
#include "platform/scene/GameObject.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIToggle.h"

namespace {

struct OptionRow {
    const char* text = "";
    float y = 0.0f;
    // Whether the feature is on; four settings are stored as muted or disabled flags.
    bool (*isOn)(const SaveData&) = nullptr;
    void (SaveManager::*toggle)(bool on) = nullptr;
};

constexpr float LABEL_X = -2.5f;
constexpr float TOGGLE_X = 1.0f;
// The whole row answers a touch, from a little left of its label to a little right of its
// switch, and one row's pitch high (a finger's width on any phone), so rows never overlap.
constexpr float ROW_LEFT = -2.7f;
constexpr float ROW_RIGHT = 1.6f;
constexpr float ROW_PITCH = UIButton::MIN_TOUCH;

constexpr std::array<OptionRow, 5> ROWS{{
    {"Sound", 1.75f, [](const SaveData& d) { return !d.SoundMuted; }, &SaveManager::ToggleSound},
    {"Music", 0.65f, [](const SaveData& d) { return !d.MusicMuted; }, &SaveManager::ToggleMusic},
    {"Haptics", -0.45f, [](const SaveData& d) { return !d.DisableHaptics; },
     &SaveManager::ToggleHaptics},
    {"Screenshake", -1.55f, [](const SaveData& d) { return !d.DisableScreenshake; },
     &SaveManager::ToggleScreenshake},
    {"Colorblind", -2.65f, [](const SaveData& d) { return d.Colorblind; },
     &SaveManager::ToggleColorblind},
}};

}  // namespace

void OptionsMenu::Start() {
    platform::GameObject* self = &GetGameObject();
    // Without a store (a bare scene) every row shows the defaults and flips change nothing.
    const SaveData data =
        SaveManager::Instance != nullptr ? SaveManager::Instance->Data : SaveData{};
    for (const OptionRow& row : ROWS) {
        if (LabelTemplate) {
            if (platform::GameObject* object = platform::Scene::Instantiate(LabelTemplate, self)) {
                object->GetTransform().SetLocalPosition({LABEL_X, row.y, 0.0f});
                if (auto* label = object->GetComponent<UILabel>()) {
                    label->SetText(row.text);
                    label->SetSortingLayer("Overlay UI");
                }
            }
        }
        if (!ToggleTemplate) {
            continue;
        }
        platform::GameObject* object = platform::Scene::Instantiate(ToggleTemplate, self);
        if (object == nullptr) {
            continue;
        }
        object->GetTransform().SetLocalPosition({TOGGLE_X, row.y, 0.0f});
        if (auto* toggle = object->GetComponent<UIToggle>()) {
            toggle->Set(row.isOn(data));
            toggle->SetTouchArea({ROW_RIGHT - ROW_LEFT, ROW_PITCH},
                                 {(ROW_LEFT + ROW_RIGHT) / 2.0f - TOGGLE_X, 0.0f});
            // The store is looked up at each flip, never held.
            toggle->SetCallback([operation = row.toggle](bool on) {
                if (SaveManager::Instance != nullptr) {
                    (SaveManager::Instance->*operation)(on);
                }
            });
        }
    }
}
