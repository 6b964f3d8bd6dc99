// Touch and mouse paths, the gesture steps and message delivery.
#include "interaction/InputManager.h"

#include <algorithm>
#include <utility>

#include "interaction/TouchGesture.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Messages.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Singleton.h"

using platform::GameObject;
using platform::Vec3;

namespace {

// With no camera there is no screen to map from; the point is then taken as it is.
Vec3 ToWorld(Vec3 screen) {
    const platform::Camera* camera = platform::Camera::Main();
    return camera != nullptr ? camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f}) : screen;
}

}  // namespace

void InputManager::Awake() {
    platform::ClaimInstance(Instance, this);
}

void InputManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void InputManager::OpenSheet(uint64_t rootId) {
    CloseSheet(rootId);
    _sheets.push_back(rootId);
}

void InputManager::CloseSheet(uint64_t rootId) {
    std::erase(_sheets, rootId);
}

bool InputManager::ReachesPastSheets(const GameObject& object) {
    // A sheet whose object has gone (a scene load) no longer covers anything.
    while (!_sheets.empty() && platform::Scene::FindById(_sheets.back()) == nullptr) {
        _sheets.pop_back();
    }
    if (_sheets.empty()) {
        return true;
    }
    for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
        if (o->Id() == _sheets.back()) {
            return true;
        }
    }
    return false;
}

void InputManager::Update() {
    if (Instance != this) {
        return;
    }
    if (platform::Input::IsMobilePlatform()) {
        HandleTouchInput();
    } else {
        HandleMouseInput();
    }
}

void InputManager::HandleTouchInput() {
    if (platform::Input::TouchCount() == 0) {
        return;
    }
    // Other fingers are ignored while the first one is down.
    const platform::Touch& touch = platform::Input::GetTouch(0);
    const Vec3 pos = ToWorld(touch.position);
    switch (touch.phase) {
        case platform::TouchPhase::BEGAN:
            RunStep(&InputManager::OnTouchStart, pos);
            break;
        case platform::TouchPhase::MOVED:
            RunStep(&InputManager::OnTouchMove, pos);
            break;
        case platform::TouchPhase::ENDED:
            RunStep(&InputManager::OnTouchEnd, pos);
            break;
        case platform::TouchPhase::CANCELED:
            CancelTouch(pos);
            break;
        case platform::TouchPhase::STATIONARY:
            break;
    }
}

void InputManager::HandleMouseInput() {
    const Vec3 pos = ToWorld(platform::Input::MousePosition());
    if (platform::Input::GetMouseButtonDown(0)) {
        RunStep(&InputManager::OnTouchStart, pos);
    } else if (platform::Input::GetMouseButtonUp(0)) {
        if (platform::Input::MouseButtonCancelled()) {
            CancelTouch(pos);
        } else {
            RunStep(&InputManager::OnTouchEnd, pos);
        }
    } else if (!_targets.empty()) {
        // Held over an object: a move step every frame, moved or not.
        RunStep(&InputManager::OnTouchMove, pos);
    }
}

void InputManager::RunStep(void (InputManager::*step)(Vec3), Vec3 pos) {
    _stepAllowed = true;
    (this->*step)(pos);
    _stepAllowed = false;
}

bool InputManager::TakeStep() {
    return std::exchange(_stepAllowed, false);
}

void InputManager::OnTouchStart(Vec3 pos) {
    if (!TakeStep()) {
        return;
    }
    // A gesture whose end never came (the platform lost it) is closed first, so its targets are
    // not left waiting, a dragged die above all.
    if (!_targets.empty()) {
        CancelTouch(pos);
    }
    _touchStart = pos;
    _touchStartTime = platform::Time::TimeSinceStart();
    _targets = DetectHit(_touchStart);
    for (GameObject* target : LiveTargets()) {
        SendMessage(*target, "OnTouchStart", _touchStart);
    }
}

void InputManager::OnTouchMove(Vec3 pos) {
    if (!TakeStep()) {
        return;
    }
    // Always measured from the start, never from the last step.
    const Vec3 d = pos - _touchStart;
    if (!_dragging) {
        if (!TouchGesture::IsBeyondMove(d, MoveSqrMagnitude)) {
            return;
        }
        _dragging = true;
    }
    for (GameObject* target : LiveTargets()) {
        SendMessage(*target, "OnTouchMove", d);
    }
}

void InputManager::OnTouchEnd(Vec3 pos) {
    if (!TakeStep()) {
        return;
    }
    _touchEnd = pos;
    _touchEndTime = platform::Time::TimeSinceStart();
    _touchDeltaTime = _touchEndTime - _touchStartTime;
    _touchDelta = _touchEnd - _touchStart;
    const std::vector<uint64_t> hits = DetectHit(_touchEnd);
    const bool hadTargets = !_targets.empty();
    for (GameObject* target : LiveTargets()) {
        const bool endsOnTarget = std::find(hits.begin(), hits.end(), target->Id()) != hits.end();
        const TouchGesture::Ending ending =
            TouchGesture::Classify(_touchDelta, _touchDeltaTime, _dragging, endsOnTarget,
                                   SwipeSqrMagnitude, SwipeDuration);
        const Vec3 payload = ending == TouchGesture::Ending::SWIPE ? _touchDelta : _touchEnd;
        SendMessage(*target, TouchGesture::MessageFor(ending), payload);
    }
    _dragging = false;
    _targets.clear();
    if (!hadTargets) {
        if (GameObject* global = platform::Scene::FindWithTag("GlobalTouch")) {
            SendMessage(*global, "OnTouchEnd", _touchEnd);
        }
    }
}

void InputManager::CancelTouch(Vec3 pos) {
    _touchEnd = pos;
    _touchEndTime = platform::Time::TimeSinceStart();
    _touchDeltaTime = _touchEndTime - _touchStartTime;
    _touchDelta = _touchEnd - _touchStart;
    // Taken out first: a handler may start nothing new, but the list must be empty whatever it
    // does.
    const std::vector<GameObject*> targets = LiveTargets();
    _dragging = false;
    _targets.clear();
    for (GameObject* target : targets) {
        SendMessage(*target, "OnTouchCancel", _touchEnd);
    }
}

std::vector<uint64_t> InputManager::DetectHit(Vec3 pos) const {
    std::vector<uint64_t> hits;
    for (const platform::BoxCollider2D* collider :
         platform::Physics2D::OverlapPointAll({pos.x, pos.y, 0.0f}, _layer)) {
        if (ReachesPastSheets(collider->GetGameObject())) {
            hits.push_back(collider->GetGameObject().Id());
        }
    }
    return hits;
}

const std::vector<GameObject*>& InputManager::LiveTargets() {
    // Resolved once per step: an object a handler destroys stays alive to the end of the frame,
    // so it still hears the rest of this step.
    _liveTargets.clear();
    for (const uint64_t id : _targets) {
        if (GameObject* object = platform::Scene::FindById(id)) {
            _liveTargets.push_back(object);
        }
    }
    return _liveTargets;
}

void InputManager::SendMessage(GameObject& target, std::string_view message, Vec3 payload) {
    platform::SendTouchMessage(target, message, payload);
}
