// The live scene: creating objects from templates, deferred destroy, scene loads and lookups.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"

namespace platform {

// A template ("prefab") builds an object tree under `parent` and returns its root.
using Template = std::function<GameObject*(GameObject* parent)>;

class Scene final {
public:
    // A new empty object, at the root or under `parent`.
    static GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
    // Builds a template. Every component it adds wakes when the whole tree exists, so a
    // template may set components' fields after adding them and still have Awake see them.
    static GameObject* Instantiate(const Template& build, GameObject* parent = nullptr);
    // Removes the object and its children at the end of the frame; it finishes this frame.
    static void Destroy(GameObject* object);
    // Keeps a root object (and its children) across scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    static GameObject* FindWithTag(std::string_view tag);
    static GameObject* Find(std::string_view name);
    // The live object with this id, or null once it is gone (for references that may outlive it).
    static GameObject* FindById(uint64_t id);

    template <typename T>
    static T* FindObjectOfType() {
        for (GameObject* o : Objects()) {
            if (o->ActiveInHierarchy() && !o->IsDestroyed()) {
                if (T* t = o->GetComponent<T>()) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    // Every live object in creation order.
    static std::vector<GameObject*> Objects();

    // Engine side: one frame's Start and Update passes, and the end of the frame.
    static void UpdateAll();
    static void EndOfFrame();
    // Removes every object, including the kept ones (program end, tests).
    static void Clear();

    // Called when a component is attached to a live object.
    static void OnComponentAttached(Component& component);
    // Wakes components of an object (and its children) that just became active.
    static void OnActivated(GameObject& object);

private:
    friend class SceneManager;
    static void DestroyNow(GameObject* object);
    static void Wake(Component& component);
    static void WakeTree(GameObject& object);
    static void QueueTree(GameObject& object);
    static void CallOnDestroy(GameObject& object);
    static bool Runnable(const Component& component);
    // An object a sliced load made, or null once it is gone.
    static GameObject* MadeObject(uint64_t id);
    // One unit of a sliced load (a builder step, a wake or an object's starts); false once the
    // whole scene is up.
    static bool LoadUnit();
};

// Scenes are loaded by index; each index has a builder registered by the game.
class SceneManager final {
public:
    using Builder = std::function<void()>;
    static void Register(int index, std::string name, Builder build);
    // A scene built in steps, in this order: a sliced load runs them over several frames.
    static void Register(int index, std::string name, std::vector<Builder> steps);
    // Loads at the end of the frame: every object not kept is destroyed, then the builder runs.
    static void LoadScene(int index);
    // Loads at once (program start, tests). Not to be called from inside a frame; a sliced load
    // on its way is given up.
    static void LoadSceneNow(int index);
    // While `budgetMs` is above 0, a load asked for by LoadScene is spread over frames: at the
    // end of each frame it gets `budgetMs` of the `nowMs` clock, and at least one step. It builds
    // the scene a step at a time, then wakes its components in the order a load at once would,
    // then starts them, then runs their BeforeFirstUpdate, then lays out its objects; only on the
    // frame after that do they update, every one started. Until
    // then the new scene's objects are neither updated nor drawn, and the kept ones (the closed
    // curtain) update and draw through the last camera drawn. 0, the default, builds at once
    // (headless runs keep their frames).
    static void SetSlicedLoads(double budgetMs, std::function<double()> nowMs);
    // A sliced load is on its way.
    static bool Loading();
    // Called during a sliced load for each of the new scene's objects once every component of
    // the scene has started and run its BeforeFirstUpdate (the engine lays out its renderers
    // ahead of the scene's first frame).
    static void SetOnStarted(std::function<void(GameObject&)> hook);
    static int ActiveSceneIndex();
    static std::string ActiveSceneName();
    static bool HasScene(int index);
    // Called after each load, once the builder has run (the engine lays out the screen).
    static void SetOnLoaded(std::function<void(int)> hook);
    // Applies a pending load; the engine calls it at the end of the frame.
    static void ApplyPendingLoad();
    static bool LoadPending();
    // The sliced load's next share; the end of each frame calls it. Called between tasks of a
    // program's start, it builds the first scene over those tasks, before the first frame.
    static void ContinueLoad();

private:
    friend class Scene;
    // Removes the old scene and lays out the screen for scene `index` (known to exist).
    static void ClearForLoad(int index);
    // Units of the load until `budgetMs` has passed since `start` (or the scene is up).
    static void RunUnits(double start, bool atLeastOne);
};

}  // namespace platform
