// Curtain registration, rest positions and the linear 0.3 s move.
#include "ui/Transition.h"

#include "game/Const.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/ScreenMeasures.h"

using platform::Vec3;

namespace {
// A move shorter than 0.00001 units is no move.
constexpr float SAME_PLACE_SQR_DISTANCE = 9.9999994e-11f;
}  // namespace

void Transition::Awake() {
    // Every scene that can come first holds a curtain; only the first one ever made stays.
    _active = platform::ClaimInstance(Instance, this, true);
    if (!_active) {
        // Gone at the end of the frame, but drawn in it unless hidden now: a small square of
        // curtain in the middle of the scene that has just loaded.
        GetGameObject().SetActive(false);
    }
}

namespace {
constexpr float FACE_ABOVE_MIDDLE = 1.1f;
}  // namespace

void Transition::Start() {
    if (_active) {
        SetUp();
    }
}

void Transition::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void Transition::SetUp() {
    if (_setUp) {
        return;
    }
    _setUp = true;
    const float w = Util::GetScreenWidthInUnits();
    const float h = Util::GetScreenHeightInUnits();
    GetTransform().SetLocalScale({w, h, 1.0f});
    // The cloth stretches to the screen; the face keeps its own proportions, a little above the
    // middle, at every screen shape.
    if (platform::GameObject* face = GetGameObject().FindChild("Face")) {
        face->GetTransform().SetLocalScale({1.0f / w, 1.0f / h, 1.0f});
        face->GetTransform().SetLocalPosition({0.0f, FACE_ABOVE_MIDDLE / h, 0.0f});
    }
    _shownPosition = {0.0f, 0.0f, 0.0f};
    _topPosition = {0.0f, h + 1.0f, 0.0f};
    _bottomPosition = {0.0f, -(h + 1.0f), 0.0f};
    GetTransform().SetLocalPosition(IsShown ? _shownPosition : _bottomPosition);
}

void Transition::Show() {
    SetUp();
    IsShown = true;
    GetTransform().SetLocalPosition(_bottomPosition);
    MoveTo(_shownPosition);
}

void Transition::Hide() {
    SetUp();
    IsShown = false;
    GetTransform().SetLocalPosition(_shownPosition);
    MoveTo(_topPosition);
}

void Transition::MoveTo(Vec3 position) {
    SetUp();
    const Vec3 present = GetTransform().LocalPosition();
    if ((present - position).SqrMagnitude() < SAME_PLACE_SQR_DISTANCE) {
        return;
    }
    _startPosition = present;
    _targetPosition = position;
    _currentTime = 0.0f;
    _desiredTime = Const::TRANSITION_TIME;
    IsMoving = true;
}

void Transition::Update() {
    if (!IsMoving) {
        return;
    }
    _currentTime += platform::Time::DeltaTime();
    if (_currentTime >= _desiredTime) {
        GetTransform().SetLocalPosition(_targetPosition);
        IsMoving = false;
        return;
    }
    GetTransform().SetLocalPosition(_startPosition + (_targetPosition - _startPosition) *
                                                         (_currentTime / _desiredTime));
}
