// Scene object bookkeeping: hierarchy, activity and component attachment.
#include "platform/scene/GameObject.h"

#include <algorithm>

#include "platform/scene/Scene.h"

namespace platform {

// Keeps the parent and child links of scene objects in step on both sides and hands attached or
// newly activated components to Scene, which decides when they wake. These links are plain
// pointers; an object owns only its components. Activity is worked out by walking up the parents,
// so no cached flag needs refreshing when one changes.
Transform& Component::GetTransform() const {
    return _gameObject->GetTransform();
}

GameObject::GameObject(std::string name, uint64_t id) : _name(std::move(name)), _id(id) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->_parent) {
        if (!o->_activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    _activeSelf = active;
    // Under an inactive ancestor nothing wakes yet; activating that ancestor later reaches this
    // object through Scene's walk down the children.
    if (active && ActiveInHierarchy()) {
        Scene::OnActivated(*this);
    }
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == _parent || parent == this) {
        return;
    }
    for (const GameObject* p = parent; p != nullptr; p = p->_parent) {
        if (p == this) {
            return;  // would make a cycle
        }
    }
    if (_parent != nullptr) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    if (_parent != nullptr) {
        _parent->_children.push_back(this);
    }
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        // For "a/b", head is "a" and path becomes "b"; the last name leaves path empty, ending the
        // loop. An empty path given at the start returns this object itself.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (const GameObject* child : current->_children) {
            if (child->_name == head) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<GameObject*>(current);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->_gameObject = this;
    Component& ref = *component;
    _components.push_back(std::move(component));
    // Told last, since Awake may run inside this call and needs the owner set and the component
    // listed.
    Scene::OnComponentAttached(ref);
}

}  // namespace platform
