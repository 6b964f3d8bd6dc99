// The only reader of the player's touches: follows one finger (or the mouse), finds the objects
// under the point where the touch began and tells them, by named messages, how the touch goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class GameObject;
}

class InputManager final : public platform::Component {
public:
    static inline InputManager* Instance = nullptr;
    // Seconds: a gesture shorter than this can be a swipe.
    static inline float SwipeDuration = 0.5f;
    // World units squared: a gesture whose displacement squared exceeds this can be a swipe.
    static inline float SwipeSqrMagnitude = 0.9f;
    // World units squared: a displacement squared beyond this turns the touch into a drag.
    static inline float MoveSqrMagnitude = 0.2f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // A sheet over the screen takes every touch for itself: while one is open, only objects
    // inside the newest open sheet's tree are touched. Sheets open and close in any order.
    static void OpenSheet(uint64_t rootId);
    static void CloseSheet(uint64_t rootId);
    // Whether a touch at this object reaches it past the open sheets.
    static bool ReachesPastSheets(const platform::GameObject& object);

private:
    static inline std::vector<uint64_t> _sheets{};

    void HandleTouchInput();
    void HandleMouseInput();

    // The gesture steps share their names with the touch messages, so a message sent to this
    // object would land here too; only the two input paths may run a step.
    void OnTouchStart(platform::Vec3 pos) override;
    void OnTouchMove(platform::Vec3 pos) override;
    void OnTouchEnd(platform::Vec3 pos) override;
    // A touch the platform took away: every target is told "OnTouchCancel", as if the finger had
    // left it, and nothing counts as a tap.
    void CancelTouch(platform::Vec3 pos);

    void RunStep(void (InputManager::*step)(platform::Vec3), platform::Vec3 pos);
    bool TakeStep();
    // Ids of the objects under the point, in the order the physics reports them.
    std::vector<uint64_t> DetectHit(platform::Vec3 pos) const;
    // The targets still alive; destroyed ones drop out rather than dangle.
    const std::vector<platform::GameObject*>& LiveTargets();
    static void SendMessage(platform::GameObject& target, std::string_view message,
                            platform::Vec3 payload);

    std::string _layer = "Default";
    platform::Vec3 _touchStart{};
    platform::Vec3 _touchEnd{};
    platform::Vec3 _touchDelta{};
    float _touchStartTime = 0.0f;
    float _touchEndTime = 0.0f;
    float _touchDeltaTime = 0.0f;
    bool _dragging = false;
    std::vector<uint64_t> _targets;

    bool _stepAllowed = false;
    std::vector<platform::GameObject*> _liveTargets;  // reused, so a held touch allocates nothing
};
