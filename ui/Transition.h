// The curtain that covers the screen while a scene changes: one object for the whole run, kept
// across scene loads. It always travels upwards, in from below and out through the top.
#pragma once

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

class Transition final : public platform::Component {
public:
    static inline Transition* Instance = nullptr;

    // Whether the curtain covers the screen or is on its way there; its start is scene data.
    bool IsShown = false;
    bool IsMoving = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // Jumps below the screen and rises to cover it.
    void Show();
    // Jumps over the screen and rises out of the top.
    void Hide();
    // A move to where the curtain already is starts nothing.
    void MoveTo(platform::Vec3 position);

private:
    // Callers may show or hide the curtain before its first frame, so the rest positions are
    // worked out by whichever comes first.
    void SetUp();

    platform::Vec3 _shownPosition{};
    platform::Vec3 _topPosition{};
    platform::Vec3 _bottomPosition{};
    platform::Vec3 _startPosition{};
    platform::Vec3 _targetPosition{};
    float _currentTime = 0.0f;
    float _desiredTime = 0.0f;

    bool _active = false;
    bool _setUp = false;
};
