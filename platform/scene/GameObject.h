// A scene object: name, tag, layer, active flag, a transform, children and owned components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace platform {

class GameObject final {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    // The collision layer that point casts look at ("Default" unless set).
    const std::string& Layer() const { return _layer; }
    void SetLayer(std::string layer) { _layer = std::move(layer); }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    GameObject* Parent() const { return _parent; }
    // Keeps the local transform (the object moves with its new parent).
    void SetParent(GameObject* parent);
    const std::vector<GameObject*>& Children() const { return _children; }
    // A direct child by name, or a path of names joined by "/".
    GameObject* FindChild(std::string_view path) const;

    // Unique for the life of the program; never reused.
    uint64_t Id() const { return _id; }
    // Destroy was called; the object goes away at the end of the frame.
    bool IsDestroyed() const { return _destroyed; }
    // Made by a scene load that is still being built over several frames: neither updated nor
    // drawn until the whole scene exists, is woken and started.
    bool IsLoading() const { return _loading; }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
            }
        }
        return out;
    }

    // This object's and its descendants' components, depth first.
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        auto all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Scene;
    friend class SceneManager;
    GameObject(std::string name, uint64_t id);
    void Attach(std::unique_ptr<Component> component);

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeSelf) {
            return;
        }
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
            }
        }
        for (const GameObject* child : _children) {
            child->CollectInChildren<T>(out, includeInactive);
        }
    }

    std::string _name;
    std::string _tag = "Untagged";
    std::string _layer = "Default";
    uint64_t _id;
    bool _activeSelf = true;
    bool _destroyed = false;
    bool _keepOnLoad = false;
    bool _loading = false;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Transform _transform{*this};
};

}  // namespace platform
