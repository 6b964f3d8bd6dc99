// The scene's object list, the frame's update passes, deferred destroy and scene loading.
#include "platform/scene/Scene.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {

struct SceneState {
    std::vector<std::unique_ptr<GameObject>> objects;  // creation order
    std::unordered_map<uint64_t, GameObject*> byId;
    std::vector<GameObject*> pendingDestroy;
    uint64_t nextId = 1;
    int buildDepth = 0;
    std::vector<Component*> awakeAfterBuild;
};

SceneState& State() {
    static SceneState state;
    return state;
}

struct SceneEntry {
    std::string name;
    std::vector<SceneManager::Builder> steps;
};

// A component made by a sliced load, waiting for its Awake; the id tells whether it still exists.
struct PendingWake {
    uint64_t object;
    Component* component;
};

enum class LoadPhase { NONE, BUILD, WAKE, START, READY, LAY_OUT };

struct LoaderState {
    std::map<int, SceneEntry> scenes;
    int active = -1;
    int pending = -1;
    std::function<void(int)> onLoaded;
    std::function<void(GameObject&)> onStarted;
    double budgetMs = 0.0;
    std::function<double()> nowMs;
    // The sliced load on its way.
    LoadPhase phase = LoadPhase::NONE;
    bool inUnit = false;  // objects made now belong to the load
    size_t nextStep = 0;
    std::vector<PendingWake> wakes;
    size_t nextWake = 0;
    std::vector<uint64_t> made;  // in creation order
    size_t nextStart = 0;
    size_t nextReady = 0;
    size_t nextLayOut = 0;
    bool opening = false;    // an object's opening has further steps to come
    bool stepTaken = false;  // the last unit was a step of an opening in steps
};

LoaderState& Loader() {
    static LoaderState state;
    return state;
}

}  // namespace

void Scene::Wake(Component& c) {
    if (c._awoken) {
        return;
    }
    c._awoken = true;
    c.Awake();
}

void Scene::WakeTree(GameObject& object) {
    if (!object.ActiveSelf()) {
        return;
    }
    const size_t count = object.Components().size();
    for (size_t i = 0; i < count && i < object.Components().size(); ++i) {
        Wake(*object.Components()[i]);
    }
    const auto children = object.Children();
    for (GameObject* child : children) {
        WakeTree(*child);
    }
}

void Scene::CallOnDestroy(GameObject& object) {
    for (const auto& c : object.Components()) {
        if (c->_awoken) {
            c->OnDestroy();
        }
    }
}

GameObject* Scene::CreateGameObject(std::string name, GameObject* parent) {
    SceneState& s = State();
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), s.nextId++));
    GameObject* raw = owned.get();
    s.byId[raw->Id()] = raw;
    if (LoaderState& l = Loader(); l.inUnit) {
        raw->_loading = true;
        l.made.push_back(raw->Id());
    }
    s.objects.push_back(std::move(owned));
    if (parent != nullptr) {
        raw->SetParent(parent);
    }
    return raw;
}

GameObject* Scene::Instantiate(const Template& build, GameObject* parent) {
    SceneState& s = State();
    ++s.buildDepth;
    GameObject* root = build(parent);
    --s.buildDepth;
    if (s.buildDepth == 0) {
        std::vector<Component*> pending;
        pending.swap(s.awakeAfterBuild);
        for (Component* c : pending) {
            if (c->GetGameObject().ActiveInHierarchy()) {
                Wake(*c);
            }
        }
    }
    return root;
}

void Scene::OnComponentAttached(Component& component) {
    SceneState& s = State();
    if (s.buildDepth > 0) {
        s.awakeAfterBuild.push_back(&component);
    } else if (component.GetGameObject().ActiveInHierarchy()) {
        Wake(component);
    }
}

void Scene::OnActivated(GameObject& object) {
    if (State().buildDepth > 0) {
        // The build wakes what it made once it is complete; an older object it showed must wake
        // with them, or it would never start.
        QueueTree(object);
        return;
    }
    WakeTree(object);
}

void Scene::QueueTree(GameObject& object) {
    for (const auto& c : object.Components()) {
        if (!c->_awoken) {
            State().awakeAfterBuild.push_back(c.get());
        }
    }
    for (GameObject* child : object.Children()) {
        QueueTree(*child);
    }
}

void Scene::Destroy(GameObject* object) {
    if (object == nullptr || object->_destroyed) {
        return;
    }
    object->_destroyed = true;
    State().pendingDestroy.push_back(object);
    for (GameObject* child : object->Children()) {
        Destroy(child);
    }
}

void Scene::DontDestroyOnLoad(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->Parent() != nullptr) {
        Log::Line("DontDestroyOnLoad only keeps root objects: " + object->Name());
        return;
    }
    object->_keepOnLoad = true;
}

GameObject* Scene::FindWithTag(std::string_view tag) {
    for (const auto& o : State().objects) {
        if (o->Tag() == tag && !o->IsDestroyed() && o->ActiveInHierarchy()) {
            return o.get();
        }
    }
    return nullptr;
}

GameObject* Scene::Find(std::string_view name) {
    for (const auto& o : State().objects) {
        if (o->Name() == name && !o->IsDestroyed() && o->ActiveInHierarchy()) {
            return o.get();
        }
    }
    return nullptr;
}

GameObject* Scene::FindById(uint64_t id) {
    const auto& byId = State().byId;
    const auto it = byId.find(id);
    return it == byId.end() || it->second->IsDestroyed() ? nullptr : it->second;
}

std::vector<GameObject*> Scene::Objects() {
    std::vector<GameObject*> out;
    out.reserve(State().objects.size());
    for (const auto& o : State().objects) {
        out.push_back(o.get());
    }
    return out;
}

void Scene::UpdateAll() {
    // Objects made during this frame's passes wait for the next frame; objects destroyed during
    // them still finish this one.
    // Reused from frame to frame so a steady frame allocates nothing. A nested UpdateAll (a test
    // driving frames from a component) gets its own list.
    static std::vector<Component*> shared;
    static bool inUse = false;
    std::vector<Component*> own;
    std::vector<Component*>& live = inUse ? own : shared;
    const bool claimed = !inUse;
    inUse = true;
    live.clear();
    for (const auto& o : State().objects) {
        for (const auto& c : o->Components()) {
            live.push_back(c.get());
        }
    }
    for (Component* c : live) {
        if (Runnable(*c) && !c->_started) {
            c->_started = true;
            c->Start();
        }
    }
    for (Component* c : live) {
        if (Runnable(*c) && c->_started) {
            while (!c->_readied) {
                c->_readied = !c->BeforeFirstUpdate();
            }
            c->Update();
        }
    }
    if (claimed) {
        inUse = false;
    }
}

bool Scene::Runnable(const Component& c) {
    const GameObject& o = c.GetGameObject();
    return c._awoken && c.Enabled() && !o._loading && o.ActiveInHierarchy();
}

GameObject* Scene::MadeObject(uint64_t id) {
    const auto& byId = State().byId;
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

bool Scene::LoadUnit() {
    LoaderState& l = Loader();
    SceneState& s = State();
    switch (l.phase) {
        case LoadPhase::NONE:
            return false;
        case LoadPhase::BUILD: {
            const auto& steps = l.scenes.at(l.active).steps;
            if (l.nextStep < steps.size()) {
                // A step is built as one template: what it makes waits for the whole scene to wake.
                ++s.buildDepth;
                steps[l.nextStep++]();
                --s.buildDepth;
                for (Component* c : s.awakeAfterBuild) {
                    l.wakes.push_back({c->GetGameObject().Id(), c});
                }
                s.awakeAfterBuild.clear();
            }
            if (l.nextStep >= steps.size()) {
                l.phase = LoadPhase::WAKE;
            }
            return true;
        }
        case LoadPhase::WAKE:
            if (l.nextWake < l.wakes.size()) {
                const PendingWake w = l.wakes[l.nextWake++];
                if (s.byId.contains(w.object) && w.component->GetGameObject().ActiveInHierarchy()) {
                    Wake(*w.component);
                }
            } else {
                l.phase = LoadPhase::START;
            }
            return true;
        case LoadPhase::START:
            if (l.nextStart < l.made.size()) {
                // An object's components start in their order, as a frame would start them; objects
                // made by a Start are listed behind and start in this pass too.
                if (GameObject* o = MadeObject(l.made[l.nextStart++])) {
                    for (size_t i = 0; i < o->Components().size(); ++i) {
                        Component& c = *o->Components()[i];
                        if (c._awoken && c.Enabled() && o->ActiveInHierarchy() && !c._started) {
                            c._started = true;
                            c.Start();
                        }
                    }
                }
            } else {
                l.phase = LoadPhase::READY;
            }
            return true;
        case LoadPhase::READY:
            if (l.nextReady < l.made.size()) {
                // Every object has started: each started component's opening, a step a unit, in
                // creation order. What it makes waits for the first frame, as in a frame's Update
                // pass.
                bool more = false;
                if (GameObject* o = MadeObject(l.made[l.nextReady])) {
                    for (size_t i = 0; i < o->Components().size(); ++i) {
                        Component& c = *o->Components()[i];
                        if (c._started && c.Enabled() && o->ActiveInHierarchy() && !c._readied) {
                            c._readied = !c.BeforeFirstUpdate();
                            more = more || !c._readied;
                        }
                    }
                }
                if (!more) {
                    ++l.nextReady;
                }
                // A step of an opening in steps, the last one included, is heavy work.
                l.stepTaken = more || l.opening;
                l.opening = more;
            } else {
                l.phase = LoadPhase::LAY_OUT;
            }
            return true;
        case LoadPhase::LAY_OUT:
            if (l.nextLayOut < l.made.size()) {
                // Laid out last, with what the openings changed (a label's new words) in it.
                GameObject* o = MadeObject(l.made[l.nextLayOut++]);
                if (o != nullptr && l.onStarted) {
                    l.onStarted(*o);
                }
                return true;
            }
            for (const uint64_t id : l.made) {
                if (const auto it = s.byId.find(id); it != s.byId.end()) {
                    it->second->_loading = false;
                }
            }
            l.phase = LoadPhase::NONE;
            l.made.clear();
            l.wakes.clear();
            return false;
    }
    return false;
}

void Scene::DestroyNow(GameObject* object) {
    SceneState& s = State();
    CallOnDestroy(*object);
    if (object->Parent() != nullptr) {
        object->SetParent(nullptr);
    }
    for (GameObject* child : object->Children()) {
        child->_parent = nullptr;
        // A child hung under the object after Destroy was called goes too, in the next pass.
        Destroy(child);
    }
    object->_children.clear();
    s.byId.erase(object->Id());
}

void Scene::EndOfFrame() {
    SceneState& s = State();
    // OnDestroy may destroy further objects; keep going until nothing is pending.
    while (!s.pendingDestroy.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(s.pendingDestroy);
        for (GameObject* o : batch) {
            DestroyNow(o);
        }
        std::erase_if(s.objects, [](const std::unique_ptr<GameObject>& o) {
            return o->IsDestroyed() && !State().byId.contains(o->Id());
        });
    }
    if (SceneManager::LoadPending()) {
        SceneManager::ApplyPendingLoad();  // a sliced load on its way is given up for it
    } else {
        SceneManager::ContinueLoad();
    }
}

void Scene::Clear() {
    SceneState& s = State();
    // Every object still listed by id has not been told, a pending destroy included. OnDestroy
    // may create objects: they are taken in a further round, up to a bound so that a handler
    // that always makes another cannot hang the program's end.
    constexpr int kMaxRounds = 64;
    for (int round = 0; !s.objects.empty(); ++round) {
        std::vector<std::unique_ptr<GameObject>> doomed;
        doomed.swap(s.objects);
        for (const auto& o : doomed) {
            o->_destroyed = true;
            if (s.byId.erase(o->Id()) > 0 && round < kMaxRounds) {
                CallOnDestroy(*o);
            }
        }
        for (const auto& o : s.objects) {
            if (o->_parent != nullptr && o->_parent->_destroyed) {
                o->_parent = nullptr;  // made under a doomed object, which goes first
            }
        }
        for (const auto& o : doomed) {
            o->_parent = nullptr;
            o->_children.clear();
        }
    }
    s.byId.clear();
    s.pendingDestroy.clear();
    s.awakeAfterBuild.clear();
    LoaderState& l = Loader();
    l.active = -1;
    l.pending = -1;
    l.phase = LoadPhase::NONE;
    l.inUnit = false;
    l.wakes.clear();
    l.made.clear();
}

void SceneManager::Register(int index, std::string name, Builder build) {
    Register(index, std::move(name), std::vector<Builder>{std::move(build)});
}

void SceneManager::Register(int index, std::string name, std::vector<Builder> steps) {
    Loader().scenes[index] = SceneEntry{std::move(name), std::move(steps)};
}

void SceneManager::SetSlicedLoads(double budgetMs, std::function<double()> nowMs) {
    Loader().budgetMs = nowMs ? budgetMs : 0.0;
    Loader().nowMs = std::move(nowMs);
}

void SceneManager::SetOnStarted(std::function<void(GameObject&)> hook) {
    Loader().onStarted = std::move(hook);
}

bool SceneManager::Loading() {
    return Loader().phase != LoadPhase::NONE;
}

void SceneManager::LoadScene(int index) {
    if (!HasScene(index)) {
        Log::Line("no scene with index " + std::to_string(index));
        return;
    }
    Loader().pending = index;
}

bool SceneManager::LoadPending() {
    return Loader().pending >= 0;
}

void SceneManager::ApplyPendingLoad() {
    LoaderState& l = Loader();
    if (l.pending < 0) {
        return;
    }
    const int index = l.pending;
    l.pending = -1;
    if (l.budgetMs <= 0.0 || !HasScene(index)) {
        LoadSceneNow(index);
        return;
    }
    // The old scene's removal counts against the first frame's share.
    const double start = l.nowMs();
    ClearForLoad(index);
    l.phase = LoadPhase::BUILD;
    l.nextStep = l.nextWake = l.nextStart = l.nextReady = l.nextLayOut = 0;
    l.opening = l.stepTaken = false;
    RunUnits(start, false);
}

void SceneManager::ContinueLoad() {
    LoaderState& l = Loader();
    if (l.phase == LoadPhase::NONE) {
        return;
    }
    // At least one unit a frame, so a slow clock never stalls the load.
    RunUnits(l.nowMs(), true);
}

void SceneManager::RunUnits(double start, bool atLeastOne) {
    LoaderState& l = Loader();
    if (!atLeastOne && l.nowMs() - start >= l.budgetMs) {
        return;
    }
    // Reading the clock can cost more than waking a component: it is read after every builder
    // step, after every few objects started, readied or laid out and after many wakes.
    constexpr int CHECK_EVERY_START = 4;
    constexpr int CHECK_EVERY_WAKE = 32;
    l.inUnit = true;
    for (int small = 0;;) {
        const LoadPhase phase = l.phase;
        if (!Scene::LoadUnit()) {
            break;
        }
        const int every = phase == LoadPhase::WAKE    ? CHECK_EVERY_WAKE
                          : phase == LoadPhase::BUILD ? 1
                                                      : CHECK_EVERY_START;
        // A step of an opening is heavy work: the clock is read after it.
        const bool heavy = std::exchange(l.stepTaken, false);
        if ((++small % every == 0 || heavy) && l.nowMs() - start >= l.budgetMs) {
            break;
        }
    }
    l.inUnit = false;
}

void SceneManager::ClearForLoad(int index) {
    LoaderState& l = Loader();
    // A sliced load on its way is given up: what it made goes with the old scene.
    l.phase = LoadPhase::NONE;
    l.wakes.clear();
    l.made.clear();
    // Every object of the old scene goes, kept roots and their children stay.
    std::vector<GameObject*> doomed;
    for (const auto& o : State().objects) {
        const GameObject* root = o.get();
        while (root->Parent() != nullptr) {
            root = root->Parent();
        }
        if (!root->_keepOnLoad && !o->IsDestroyed()) {
            doomed.push_back(o.get());
        }
    }
    for (GameObject* o : doomed) {
        Scene::Destroy(o);
    }
    // Finish the removal (without applying a further pending load).
    SceneState& s = State();
    while (!s.pendingDestroy.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(s.pendingDestroy);
        for (GameObject* o : batch) {
            Scene::DestroyNow(o);
        }
    }
    std::erase_if(s.objects, [](const std::unique_ptr<GameObject>& o) { return o->IsDestroyed(); });

    l.active = index;
    if (Trace::Enabled()) {
        Trace::Emit("{\"trace\":\"scene\",\"load\":" + std::to_string(index) + "}");
    }
    if (l.onLoaded) {
        l.onLoaded(index);  // the screen is laid out before the scene's objects wake
    }
}

void SceneManager::LoadSceneNow(int index) {
    LoaderState& l = Loader();
    const auto it = l.scenes.find(index);
    if (it == l.scenes.end()) {
        Log::Line("no scene with index " + std::to_string(index));
        return;
    }
    ClearForLoad(index);
    Scene::Instantiate([&](GameObject*) -> GameObject* {
        for (const Builder& step : it->second.steps) {
            step();
        }
        return nullptr;
    });
}

int SceneManager::ActiveSceneIndex() {
    return Loader().active;
}

std::string SceneManager::ActiveSceneName() {
    const auto it = Loader().scenes.find(Loader().active);
    return it == Loader().scenes.end() ? std::string{} : it->second.name;
}

bool SceneManager::HasScene(int index) {
    return Loader().scenes.contains(index);
}

void SceneManager::SetOnLoaded(std::function<void(int)> hook) {
    Loader().onLoaded = std::move(hook);
}

}  // namespace platform
