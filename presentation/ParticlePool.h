// What the two particle pools share: hand out the oldest idle particle, or make one more.
#pragma once

#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace ParticlePool {

// The first particle of `list` whose object is inactive.
template <typename T>
T* FirstIdle(const std::vector<T*>& list) {
    for (T* p : list) {
        if (!p->GetGameObject().ActiveSelf()) {
            return p;
        }
    }
    return nullptr;
}

// A new, inactive particle appended to `list`. Without a usable template a bare particle still
// flies (unseen), so a caller's Init never meets a null.
template <typename T>
T* Create(std::vector<T*>& list, const platform::Template& prefab, const char* name) {
    platform::GameObject* object =
        prefab ? platform::Scene::Instantiate(prefab) : platform::Scene::CreateGameObject(name);
    T* particle = object->GetComponent<T>();
    if (particle == nullptr) {
        particle = object->AddComponent<T>();
    }
    object->SetActive(false);
    list.push_back(particle);
    return particle;
}

}  // namespace ParticlePool
