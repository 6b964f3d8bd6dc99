// The singleton habit of scene components: the first copy claims `Instance`, a later copy
// removes its own object, and `Instance` is cleared when its holder goes so no pointer dangles.
#pragma once

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

// Call from Awake. Returns false when another copy holds the instance (this object is then
// destroyed at the end of the frame and should do nothing more).
template <typename T>
bool ClaimInstance(T*& instance, T* self, bool keepAcrossLoads = false) {
    if (instance != nullptr && instance != self) {
        Scene::Destroy(&self->GetGameObject());
        return false;
    }
    instance = self;
    if (keepAcrossLoads) {
        Scene::DontDestroyOnLoad(&self->GetGameObject());
    }
    return true;
}

// Call from OnDestroy.
template <typename T>
void ReleaseInstance(T*& instance, const T* self) {
    if (instance == self) {
        instance = nullptr;
    }
}

}  // namespace platform
