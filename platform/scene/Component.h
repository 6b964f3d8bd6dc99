// The base of every game component: lifetime hooks, per-frame update and the six touch handlers.
#pragma once

#include <cstdint>

#include "platform/core/Vec3.h"

namespace platform {

class GameObject;
class Transform;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Inside the creating call, or when the object first becomes active.
    virtual void Awake() {}
    // Just before the first Update, once the component is enabled and its object active.
    virtual void Start() {}
    // Before the first Update and after every object of the scene has started: work a scene's
    // opening can do ahead, in steps. True asks for another call, the next step; it is called
    // until it returns false. A load spread over frames runs it while the scene is still hidden,
    // a step a share of the load's time, so the first frame does not pay for it; otherwise every
    // step runs on the first Update's frame just before that Update. It must come out the same
    // either way: the scene's other components may or may not have had their first Update.
    virtual bool BeforeFirstUpdate() { return false; }
    virtual void Update() {}
    // When the object is removed at the end of a frame or its scene is unloaded.
    virtual void OnDestroy() {}
    // When a renderer of the object that was in view has left the camera's view.
    virtual void OnBecameInvisible() {}

    // Touch messages (see Messages.h); the payload is a world point or a displacement.
    virtual void OnTouchStart(Vec3) {}
    virtual void OnTouchMove(Vec3) {}
    virtual void OnTouchEnd(Vec3) {}
    virtual void OnTouchCancel(Vec3) {}
    virtual void OnDragEnd(Vec3) {}
    virtual void OnSwipeEnd(Vec3) {}

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;

    // A disabled component gets no Start or Update (it still receives messages).
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _readied = false;  // BeforeFirstUpdate has returned false
};

}  // namespace platform
