// The game's one sheet: a bone-rimmed plum panel with a soft shadow, the parent of everything a
// menu shows on it (texts, switches, buttons). It fades in and out as a whole, the texts with
// it, may pop in with a little overshoot, and while it is open nothing outside it answers a
// touch. The panel's object stands where the menu's coordinates start; its plate is framed
// anywhere inside that space.
#pragma once

#include <unordered_map>

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
class GameObject;
}  // namespace platform

class UIPanel final : public platform::Component {
public:
    // Scene data: whether an open panel takes every touch (a menu) or lets them through (the
    // bonus popup, which is waved away by a tap anywhere).
    bool Modal = true;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Places the plate (and its shadow) with its centre here, in the panel's own coordinates.
    void Frame(platform::Vec3 centre, platform::Vec2 size);
    // Puts a panel built ahead out of sight until it opens: neither drawn nor touched, and
    // nothing else kept from a touch.
    void Stow();
    // Fades everything on the panel from transparent to full in `time`, popping the panel up
    // from a little smaller when `pop` is set. A stowed panel is shown again first.
    void Open(float time, bool pop);
    // Fades everything on the panel out in `time` and removes it; nothing on it answers a touch
    // from this moment on.
    void Close(float time);
    bool IsClosing() const { return _closing; }
    float Opacity() const { return _opacity; }
    // Applies the present opacity to everything now on the panel (call after adding items).
    void Refresh();

private:
    void Apply();
    void ApplyTo(platform::GameObject& object);

    // The opacity each plain sprite on the panel was made with, kept on first sight, so a fade
    // scales it rather than overwriting it.
    std::unordered_map<platform::SpriteRenderer*, float> _spriteAlpha;
    platform::GameObject* _plate = nullptr;
    platform::GameObject* _shadow = nullptr;
    float _opacity = 1.0f;
    float _fromOpacity = 1.0f;
    float _toOpacity = 1.0f;
    float _time = 0.0f;
    float _duration = 0.0f;
    // What the labels' words are made for against their drawn size: while the panel pops, the
    // size they settle at, so the pop makes each line once.
    float _scaleAhead = 1.0f;
    bool _fading = false;
    bool _pop = false;
    bool _closing = false;
    bool _sheetOpen = false;
    bool _stowed = false;
};
