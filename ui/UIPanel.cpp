// The panel's fade, pop, touch blocking and how its opacity reaches every item on it.
#include "ui/UIPanel.h"

#include <algorithm>

#include "interaction/InputManager.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "ui/Easing.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIToggle.h"

using platform::GameObject;
using platform::Vec3;

namespace {

// The pop starts the panel at this scale.
constexpr float POP_FROM = 0.85f;

}  // namespace

// The plate and shadow are found by name, and either may be absent, so later code checks them for
// null. A modal panel opens its sheet here, before Open runs, so one built ahead has to be stowed
// to let touches through.
void UIPanel::Awake() {
    GameObject& self = GetGameObject();
    _plate = self.FindChild("Plate");
    _shadow = self.FindChild("Shadow");
    if (Modal) {
        InputManager::OpenSheet(self.Id());
        _sheetOpen = true;
    }
}

// Covers a panel destroyed without Close or Stow having run; the flag keeps the sheet from being
// closed twice.
void UIPanel::OnDestroy() {
    if (_sheetOpen) {
        InputManager::CloseSheet(GetGameObject().Id());
        _sheetOpen = false;
    }
}

void UIPanel::Frame(Vec3 centre, platform::Vec2 size) {
    if (_plate != nullptr) {
        _plate->GetTransform().SetLocalPosition(centre);
        if (auto* sprite = _plate->GetComponent<platform::SpriteRenderer>()) {
            sprite->SetSize(size);
        }
    }
    if (_shadow != nullptr) {
        // A little lower and wider than the plate, so it shows mostly beneath it.
        _shadow->GetTransform().SetLocalPosition(centre + Vec3{0.0f, -0.14f, 0.0f});
        if (auto* sprite = _shadow->GetComponent<platform::SpriteRenderer>()) {
            // The extra 0.3 is 0.15 on each side. Together with the 0.14 drop, the shadow reaches
            // 0.01 above the plate's top edge and 0.29 below its bottom edge.
            sprite->SetSize({size.x + 0.3f, size.y + 0.3f});
        }
    }
}

void UIPanel::Stow() {
    if (_sheetOpen) {
        InputManager::CloseSheet(GetGameObject().Id());
        _sheetOpen = false;
    }
    _stowed = true;
    GetGameObject().SetActive(false);
}

void UIPanel::Open(float time, bool pop) {
    // Only a stowed panel needs its sheet opened again; a modal one that was never stowed still
    // holds the sheet from Awake.
    if (_stowed) {
        _stowed = false;
        GetGameObject().SetActive(true);
        if (Modal) {
            InputManager::OpenSheet(GetGameObject().Id());
            _sheetOpen = true;
        }
    }
    _fromOpacity = 0.0f;
    _toOpacity = 1.0f;
    _opacity = 0.0f;
    _time = 0.0f;
    _duration = time;
    _fading = true;
    _pop = pop;
    _scaleAhead = pop ? 1.0f / POP_FROM : 1.0f;
    if (pop) {
        GetTransform().SetLocalScale({POP_FROM, POP_FROM, 1.0f});
    }
    // Applied now rather than at the next Update, so the panel can't be drawn at its old opacity
    // first.
    Apply();
}

void UIPanel::Close(float time) {
    // A second call changes nothing, so it can't restart the fade or put off the removal.
    if (_closing) {
        return;
    }
    _closing = true;
    GameObject& self = GetGameObject();
    if (_sheetOpen) {
        InputManager::CloseSheet(self.Id());
        _sheetOpen = false;
    }
    for (platform::BoxCollider2D* collider :
         self.GetComponentsInChildren<platform::BoxCollider2D>(true)) {
        collider->SetEnabled(false);
    }
    // Seen afresh: items may have come and gone since the panel opened.
    if (_opacity >= 1.0f) {
        // The alphas are forgotten only at full opacity, where the sprites show their own. Part
        // way through a fade they hold scaled values, and recording those would make the rest of
        // the fade too faint.
        _spriteAlpha.clear();
    }
    _fromOpacity = _opacity;
    _toOpacity = 0.0f;
    _time = 0.0f;
    _duration = time;
    _fading = true;
    _pop = false;
    _scaleAhead = 1.0f;
    if (time <= 0.0f) {
        platform::Scene::Destroy(&self);
    }
}

void UIPanel::Refresh() {
    Apply();
}

void UIPanel::Update() {
    if (!_fading) {
        return;
    }
    _time += platform::Time::DeltaTime();
    // Worked out before the division below, so a duration of zero finishes at once instead of
    // dividing by zero.
    const bool done = _time >= _duration;
    const float t = done ? 1.0f : std::clamp(_time / _duration, 0.0f, 1.0f);
    // The same curve as the dimming sheet behind, so the panel and the sheet fade as one.
    _opacity = done ? _toOpacity
                    : _fromOpacity + (_toOpacity - _fromOpacity) *
                                         std::clamp(Easing::Cubic::Out(t), 0.0f, 1.0f);
    if (_pop) {
        const float k = done ? 1.0f : Easing::Back::Out(t, 1.70158f);
        // The curve runs past 1 before it settles: at k = 1.1 the scale is 0.85 + 0.15 * 1.1 =
        // 1.015, and the labels get 1 / 1.015 to match.
        const float s = POP_FROM + (1.0f - POP_FROM) * k;
        GetTransform().SetLocalScale({s, s, 1.0f});
        // Past its end in the overshoot as well: the words stay at the size they settle at.
        _scaleAhead = done ? 1.0f : 1.0f / s;
    }
    Apply();
    if (done) {
        _fading = false;
        if (_closing) {
            platform::Scene::Destroy(&GetGameObject());
        }
    }
}

void UIPanel::Apply() {
    GameObject& self = GetGameObject();
    // The plate and shadow take the opacity outright, whatever alpha they had; the other children
    // go through ApplyTo.
    for (GameObject* part : {_plate, _shadow}) {
        if (part == nullptr) {
            continue;
        }
        if (auto* sprite = part->GetComponent<platform::SpriteRenderer>()) {
            platform::Color c = sprite->GetColor();
            c.a = _opacity;
            sprite->SetColor(c);
        }
    }
    for (GameObject* child : self.Children()) {
        if (child != _plate && child != _shadow) {
            ApplyTo(*child);
        }
    }
}

void UIPanel::ApplyTo(GameObject& object) {
    // Controls own their parts and fade them themselves.
    if (auto* button = object.GetComponent<UIButton>()) {
        button->SetOpacity(_opacity);
        return;
    }
    if (auto* toggle = object.GetComponent<UIToggle>()) {
        toggle->SetOpacity(_opacity);
        return;
    }
    if (auto* label = object.GetComponent<UILabel>()) {
        label->SetScaleAhead(_scaleAhead);
        label->SetOpacity(_opacity);
        return;
    }
    if (auto* sprite = object.GetComponent<platform::SpriteRenderer>()) {
        // The alpha is recorded only the first time a sprite is seen, before it is overwritten. A
        // sprite made at 0.5 gets 0.2 at opacity 0.4 and 0.3 at 0.6; scaling its current value
        // instead would shrink it frame by frame.
        const auto [it, _] = _spriteAlpha.try_emplace(sprite, sprite->GetColor().a);
        platform::Color c = sprite->GetColor();
        c.a = it->second * _opacity;
        sprite->SetColor(c);
    }
    for (GameObject* child : object.Children()) {
        ApplyTo(*child);
    }
}
