// Object lifetimes in the scene: when components wake, start and update, deferred destroy, scene
// loads with kept objects, and the lookups that must never hand out a dead object.
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/CleanEngine.h"

namespace {

using platform::Component;
using platform::GameObject;
using platform::Scene;
using platform::SceneManager;

// One log for all recorders, in the order the hooks ran. Tests compare the whole list when order
// matters and use Count when only the number does.
std::vector<std::string> g_events;

// Writes "name:Hook" for each lifetime hook; optional actions run inside the hooks.
class Recorder final : public Component {
public:
    explicit Recorder(std::string name) : _name(std::move(name)) {}
    // The value is written into the event, so a test can tell whether Awake ran before or after
    // the field was set.
    void Awake() override {
        g_events.push_back(_name + ":Awake(value=" + std::to_string(Value) + ")");
        if (OnAwake) {
            OnAwake();
        }
    }
    void Start() override { g_events.push_back(_name + ":Start"); }
    // Returns true while further steps remain. With Steps = 2 the first call gives 1 < 2, true,
    // and the second 2 < 2, false; with the default of 1 the first call already ends it.
    bool BeforeFirstUpdate() override {
        g_events.push_back(_name + ":Ready");
        return ++_steps < Steps;
    }
    void Update() override {
        g_events.push_back(_name + ":Update");
        if (OnUpdate) {
            OnUpdate();
        }
    }
    // Logs before running the action, so events the action causes come after this one in the list.
    void OnDestroy() override {
        g_events.push_back(_name + ":OnDestroy");
        if (OnDestroyed) {
            OnDestroyed();
        }
    }

    // Meant to be set after AddComponent; a component that wakes at once has already logged 0 by
    // then.
    int Value = 0;
    int Steps = 1;  // of its BeforeFirstUpdate
    std::function<void()> OnAwake;
    std::function<void()> OnUpdate;
    std::function<void()> OnDestroyed;

private:
    std::string _name;
    int _steps = 0;
};

// Starts each test with an empty log. The log is also emptied after the base TearDown, so hooks
// that run while the engine is taken down leave nothing behind.
class SceneTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        g_events.clear();
    }
    void TearDown() override {
        CleanEngine::TearDown();
        g_events.clear();
    }
    // Matches the whole text, so an Awake event must be asked for with its value, as in
    // "a1:Awake(value=0)".
    static int Count(const std::string& event) {
        return static_cast<int>(std::count(g_events.begin(), g_events.end(), event));
    }
};

// Scene indices far from the game's own, so a test never replaces a real scene's builder.
constexpr int TEST_SCENE_A = 900;
constexpr int TEST_SCENE_B = 901;

// Instantiate holds back every Awake until the builder has returned, then wakes parent before
// child. That is why the root logs 7, set after its component was added, and not 0.
TEST_F(SceneTest, TemplateComponentsWakeOnceTheWholeTreeExists) {
    Scene::Instantiate([](GameObject* parent) {
        GameObject* root = Scene::CreateGameObject("Root", parent);
        auto* r = root->AddComponent<Recorder>("root");
        GameObject* child = Scene::CreateGameObject("Child", root);
        child->AddComponent<Recorder>("child");
        // Set after AddComponent, as templates do: Awake must still see it.
        r->Value = 7;
        EXPECT_TRUE(g_events.empty()) << "nothing wakes while the template is being built";
        return root;
    });
    EXPECT_EQ(g_events, (std::vector<std::string>{"root:Awake(value=7)", "child:Awake(value=0)"}));
}

// With no Instantiate around it, Awake runs inside AddComponent, so fields set afterwards come too
// late for it.
TEST_F(SceneTest, ComponentAddedOutsideABuildWakesAtOnce) {
    GameObject* o = Scene::CreateGameObject("Plain");
    o->AddComponent<Recorder>("plain");
    EXPECT_EQ(g_events, std::vector<std::string>{"plain:Awake(value=0)"});
}

// Adding a component to an inactive object leaves it asleep. Once active it goes through Awake,
// Start, Ready and Update, and the second frame adds only another Update.
TEST_F(SceneTest, StartRunsOnceBeforeTheFirstUpdateAndOnlyWhileActive) {
    GameObject* o = Scene::CreateGameObject("Sleeper");
    o->SetActive(false);
    o->AddComponent<Recorder>("s");
    testsupport::RunFrame();
    EXPECT_TRUE(g_events.empty()) << "an inactive object neither wakes nor updates";

    o->SetActive(true);
    testsupport::RunFrame();
    testsupport::RunFrame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"s:Awake(value=0)", "s:Start", "s:Ready",
                                                  "s:Update", "s:Update"}));
}

// Disabling one component must not stop the loop over the others on the same object.
TEST_F(SceneTest, DisabledComponentIsSkippedButItsNeighboursRun) {
    GameObject* o = Scene::CreateGameObject("Pair");
    auto* off = o->AddComponent<Recorder>("off");
    o->AddComponent<Recorder>("on");
    off->SetEnabled(false);
    testsupport::RunFrame();
    EXPECT_EQ(Count("off:Update"), 0);
    EXPECT_EQ(Count("on:Update"), 1);
}

// The spawned object is added while the scene is going through its objects. It must not join the
// round in progress: it neither updates in that frame nor misses its Start in the next.
TEST_F(SceneTest, ObjectMadeDuringUpdateWaitsForTheNextFrame) {
    GameObject* spawner = Scene::CreateGameObject("Spawner");
    auto* r = spawner->AddComponent<Recorder>("spawner");
    r->OnUpdate = [r] {
        Scene::CreateGameObject("Spawned")->AddComponent<Recorder>("spawned");
        // Emptying the hook destroys the running lambda and the `r` it captured, so this has to be
        // its last statement. It also limits the spawning to one object.
        r->OnUpdate = nullptr;
    };
    testsupport::RunFrame();
    EXPECT_EQ(Count("spawned:Update"), 0);
    testsupport::RunFrame();
    EXPECT_EQ(Count("spawned:Start"), 1);
    EXPECT_EQ(Count("spawned:Update"), 1);
}

TEST_F(SceneTest, DestroyedObjectFinishesItsFrameThenGoes) {
    GameObject* a = Scene::CreateGameObject("A");
    auto* ra = a->AddComponent<Recorder>("a");
    GameObject* b = Scene::CreateGameObject("B");
    b->AddComponent<Recorder>("b");
    // Read while B still exists; after the frame the pointer is dead and only the id may be used.
    const uint64_t bId = b->Id();
    // A destroys B before B's turn: B still updates this frame.
    ra->OnUpdate = [&] {
        Scene::Destroy(b);
        Scene::Destroy(b);  // twice is the same as once
        ra->OnUpdate = nullptr;
    };
    testsupport::RunFrame();
    EXPECT_EQ(Count("b:Update"), 1);
    EXPECT_EQ(Count("b:OnDestroy"), 1);
    EXPECT_EQ(Scene::FindById(bId), nullptr);
    EXPECT_EQ(Scene::Find("B"), nullptr);
    // The second frame shows that B is really gone while A, which asked for the destroy, carries
    // on.
    testsupport::RunFrame();
    EXPECT_EQ(Count("b:Update"), 1);
    EXPECT_EQ(Count("a:Update"), 2);
}

// Lookups stop finding the object as soon as Destroy is called, though its memory lasts until the
// end of the frame. That is why IsDestroyed can still be asked through the old pointer.
TEST_F(SceneTest, DestroyRequestedObjectIsNoLongerFound) {
    GameObject* o = Scene::CreateGameObject("Doomed");
    o->SetTag("Player");
    const uint64_t id = o->Id();
    Scene::Destroy(o);
    EXPECT_TRUE(o->IsDestroyed());
    EXPECT_EQ(Scene::FindById(id), nullptr);
    EXPECT_EQ(Scene::Find("Doomed"), nullptr);
    EXPECT_EQ(Scene::FindWithTag("Player"), nullptr);
}

// The descendants have to be gathered when the frame ends, not when Destroy is called, or a child
// added in between would outlive its parent.
TEST_F(SceneTest, DestroyTakesEveryDescendantIncludingOnesAddedAfterTheCall) {
    GameObject* parent = Scene::CreateGameObject("Menu");
    GameObject* early = Scene::CreateGameObject("Early", parent);
    early->AddComponent<Recorder>("early");
    const uint64_t earlyId = early->Id();
    Scene::Destroy(parent);
    // A callback in the same frame still hangs something under the menu it just closed.
    GameObject* late = Scene::CreateGameObject("Late", parent);
    late->AddComponent<Recorder>("late");
    const uint64_t lateId = late->Id();

    // Runs only the clean-up, without any updates. Both ids were saved beforehand because the
    // pointers die here.
    Scene::EndOfFrame();
    EXPECT_EQ(Scene::FindById(earlyId), nullptr);
    EXPECT_EQ(Scene::FindById(lateId), nullptr);
    EXPECT_EQ(Count("early:OnDestroy"), 1);
    EXPECT_EQ(Count("late:OnDestroy"), 1);
    EXPECT_TRUE(Scene::Objects().empty());
}

// The parent lives on, so its child list must not keep a pointer to the deleted object.
TEST_F(SceneTest, DestroyingAChildDetachesItFromItsParent) {
    GameObject* parent = Scene::CreateGameObject("Parent");
    GameObject* child = Scene::CreateGameObject("Child", parent);
    Scene::Destroy(child);
    Scene::EndOfFrame();
    EXPECT_TRUE(parent->Children().empty());
    EXPECT_EQ(parent->FindChild("Child"), nullptr);
}

// The second request arrives while the first is being carried out, so EndOfFrame has to go on
// until no request is left. Otherwise the second object would remain for another frame.
TEST_F(SceneTest, OnDestroyMayDestroyMoreObjectsInTheSameEndOfFrame) {
    GameObject* first = Scene::CreateGameObject("First");
    auto* r = first->AddComponent<Recorder>("first");
    GameObject* second = Scene::CreateGameObject("Second");
    second->AddComponent<Recorder>("second");
    r->OnDestroyed = [second] { Scene::Destroy(second); };
    Scene::Destroy(first);
    Scene::EndOfFrame();
    EXPECT_EQ(Count("second:OnDestroy"), 1);
    EXPECT_TRUE(Scene::Objects().empty());
}

TEST_F(SceneTest, ClearTellsEveryAwakeComponentOnceEvenWhenItsDestroyIsPending) {
    GameObject* pending = Scene::CreateGameObject("Pending");
    pending->AddComponent<Recorder>("pending");
    GameObject* live = Scene::CreateGameObject("Live");
    live->AddComponent<Recorder>("live");
    GameObject* asleep = Scene::CreateGameObject("Asleep");
    // Must come before AddComponent, which would wake the component of an active object at once.
    asleep->SetActive(false);
    asleep->AddComponent<Recorder>("asleep");
    Scene::Destroy(pending);

    Scene::Clear();
    // A singleton clears its Instance in OnDestroy; skipping it would leave the pointer dangling.
    EXPECT_EQ(Count("pending:OnDestroy"), 1);
    // Together the three counts give the rule: one OnDestroy for each component that woke, whether
    // its object was waiting to be destroyed or not.
    EXPECT_EQ(Count("live:OnDestroy"), 1);
    EXPECT_EQ(Count("asleep:OnDestroy"), 0) << "a component that never woke is not told";
    EXPECT_TRUE(Scene::Objects().empty());
}

// Objects are added to the scene while it is being emptied. Eight spawners make the list change
// repeatedly during the walk, and the new objects must go as well. They carry no components, so
// they make no more.
TEST_F(SceneTest, ClearSurvivesOnDestroyThatCreatesObjects) {
    for (int i = 0; i < 8; ++i) {
        GameObject* o = Scene::CreateGameObject("Spawner " + std::to_string(i));
        auto* r = o->AddComponent<Recorder>("spawner");
        r->OnDestroyed = [] { Scene::CreateGameObject("Made While Clearing"); };
    }
    Scene::Clear();
    EXPECT_EQ(Count("spawner:OnDestroy"), 8);
    EXPECT_TRUE(Scene::Objects().empty());
}

// The menu is older than the build and not part of its tree. Its Awake may be held back with the
// others but must not be lost, and must not run twice.
TEST_F(SceneTest, ActivatingAnOlderObjectDuringABuildWakesIt) {
    GameObject* menu = Scene::CreateGameObject("Menu");
    menu->SetActive(false);
    menu->AddComponent<Recorder>("menu");
    Scene::Instantiate([menu](GameObject*) {
        menu->SetActive(true);
        return Scene::CreateGameObject("Built");
    });
    EXPECT_EQ(Count("menu:Awake(value=0)"), 1);
    testsupport::RunFrame();
    EXPECT_EQ(Count("menu:Update"), 1);
}

// Waking goes down the tree but stops at a child whose own active flag is off, so activating the
// root does not override that flag.
TEST_F(SceneTest, ActivationWakesChildrenButNotInactiveOnes) {
    GameObject* root = Scene::CreateGameObject("Root");
    root->SetActive(false);
    Scene::CreateGameObject("On", root)->AddComponent<Recorder>("on");
    GameObject* off = Scene::CreateGameObject("Off", root);
    off->SetActive(false);
    off->AddComponent<Recorder>("off");
    EXPECT_TRUE(g_events.empty());
    root->SetActive(true);
    EXPECT_EQ(g_events, std::vector<std::string>{"on:Awake(value=0)"});
    EXPECT_FALSE(off->ActiveInHierarchy());
}

// A load requested in a frame takes effect once that frame's updates are done. A kept root takes
// its children along, so nothing under Service is destroyed or told so.
TEST_F(SceneTest, LoadSceneWaitsForTheEndOfTheFrameAndKeepsOnlyKeptRoots) {
    SceneManager::Register(TEST_SCENE_A, "A", [] {
        Scene::CreateGameObject("A Object")->AddComponent<Recorder>("a-object");
    });
    SceneManager::Register(TEST_SCENE_B, "B", [] {
        Scene::CreateGameObject("B Object")->AddComponent<Recorder>("b-object");
    });
    SceneManager::LoadSceneNow(TEST_SCENE_A);
    GameObject* service = Scene::CreateGameObject("Service");
    Scene::CreateGameObject("Service Child", service)->AddComponent<Recorder>("service-child");
    Scene::DontDestroyOnLoad(service);
    // Hangs under an object of scene A, so asking to keep it has no effect and it goes with its
    // parent.
    GameObject* kidOfScene = Scene::CreateGameObject("Not A Root", Scene::Find("A Object"));
    Scene::DontDestroyOnLoad(kidOfScene);  // only roots can be kept

    SceneManager::LoadScene(TEST_SCENE_B);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), TEST_SCENE_A) << "a load never happens at once";
    testsupport::RunFrame();
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), TEST_SCENE_B);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "B");
    EXPECT_EQ(Count("a-object:Update"), 1) << "the old scene finishes its last frame";
    EXPECT_EQ(Count("a-object:OnDestroy"), 1);
    EXPECT_EQ(Scene::Find("A Object"), nullptr);
    EXPECT_EQ(Scene::Find("Not A Root"), nullptr);
    EXPECT_NE(Scene::Find("Service"), nullptr);
    EXPECT_NE(Scene::Find("Service Child"), nullptr);
    EXPECT_EQ(Count("service-child:OnDestroy"), 0);
    EXPECT_NE(Scene::Find("B Object"), nullptr);
}

// The request is refused when it is made: nothing is pending afterwards, and the next frame leaves
// the current scene as it was.
TEST_F(SceneTest, LoadingAnUnknownSceneChangesNothing) {
    SceneManager::Register(TEST_SCENE_A, "A", [] { Scene::CreateGameObject("A Object"); });
    SceneManager::LoadSceneNow(TEST_SCENE_A);
    SceneManager::LoadScene(-12345);
    EXPECT_FALSE(SceneManager::LoadPending());
    testsupport::RunFrame();
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), TEST_SCENE_A);
    EXPECT_NE(Scene::Find("A Object"), nullptr);
}

// Loads spread over frames, one unit of work a frame: the fake clock moves a millisecond each
// time it is read, past the half-millisecond budget.
class SlicedLoadTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The budget is 0.5 and each reading adds 1.0, so the time is used up after one unit of
        // work. The callback uses this fixture's clock, which is why TearDown removes it.
        SceneManager::SetSlicedLoads(0.5, [this] { return _clock += 1.0; });
    }
    void TearDown() override {
        SceneManager::SetSlicedLoads(0.0, nullptr);
        SceneTest::TearDown();
    }
    // A scene of three steps; the second object makes a child in its Start, as the board makes
    // its spaces, and its opening comes in two steps.
    static void RegisterSteps(int index, const std::string& prefix) {
        // Registers three builders that each make one object with a Recorder and a silent helper
        // child. Object 2 differs from the others: its opening takes two steps, and its helper
        // makes a further object during Start.
        std::vector<SceneManager::Builder> steps;
        for (int i = 1; i <= 3; ++i) {
            // Captures copies, because the builders run frames later, when the loop variable and
            // the argument no longer exist.
            steps.push_back([i, prefix] {
                const std::string name = prefix + std::to_string(i);
                g_events.push_back("build:" + name);
                GameObject* o = Scene::CreateGameObject(name);
                o->AddComponent<Recorder>(name)->Steps = i == 2 ? 2 : 1;
                auto* helper = Scene::CreateGameObject(name + "-child", o)->AddComponent<Starter>();
                // The explicit std::function gives both branches a common type; a lambda and
                // nullptr alone have none. The helper starts after its parent, so "a2-made" wakes
                // between a2:Start and a3:Start.
                helper->OnStart = i == 2 ? std::function<void()>([name] {
                    Scene::CreateGameObject(name + "-made")->AddComponent<Recorder>(name + "-made");
                })
                                         : nullptr;
            });
        }
        SceneManager::Register(index, prefix, std::move(steps));
    }
    // The kept object that stands for the curtain.
    static Recorder* Curtain() {
        // Returns the recorder so that a test can hang an action on its Update, which keeps
        // running while the scene is being built.
        GameObject* curtain = Scene::CreateGameObject("Curtain");
        Scene::DontDestroyOnLoad(curtain);
        return curtain->AddComponent<Recorder>("curtain");
    }
    // The events of the scene's own objects (named after `prefix`), in order.
    static std::vector<std::string> SceneEvents(const std::string& prefix) {
        // Drops the curtain's events, whose place among the scene's own depends on how the load is
        // split into frames. The prefix must not itself begin the word "curtain".
        std::vector<std::string> out;
        for (const std::string& e : g_events) {
            if (e.starts_with(prefix) || e.starts_with("build:" + prefix)) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Logs nothing, so its own Start does not appear in the expected lists; only what its action
    // makes does.
    class Starter final : public Component {
    public:
        void Start() override {
            if (OnStart) {
                OnStart();
            }
        }
        std::function<void()> OnStart;
    };
    double _clock = 0.0;
};

TEST_F(SlicedLoadTest,
       TheSceneIsBuiltWokenStartedAndReadiedBeforeItsFirstUpdateWhileKeptObjectsRun) {
    RegisterSteps(TEST_SCENE_A, "a");
    Curtain();
    SceneManager::LoadScene(TEST_SCENE_A);
    int frames = 0;
    // The frame in the loop's first clause is not counted, so `frames` is one less than the frames
    // run. The curtain check below therefore expects frames + 1.
    for (testsupport::RunFrame(); SceneManager::Loading() && frames < 100; ++frames) {
        if (const GameObject* a1 = Scene::Find("a1"); a1 != nullptr) {
            EXPECT_TRUE(a1->IsLoading()) << "neither updated nor drawn yet";
        }
        testsupport::RunFrame();
    }
    ASSERT_FALSE(SceneManager::Loading());
    EXPECT_GT(frames, 3) << "one unit a frame: the load must have taken several";
    EXPECT_EQ(Count("curtain:Update"), frames + 1) << "the kept object runs on every frame";
    // The object made by a Start during the load counts as part of the scene, and is released
    // together with the rest.
    EXPECT_FALSE(Scene::Find("a2-made")->IsLoading());
    // The load ended without updating its objects; this frame gives them their first Update.
    testsupport::RunFrame();

    // Every step built before anything wakes, wakes in build order, every Start (the objects
    // made by a Start included), then every BeforeFirstUpdate, each step once, before the first
    // Update.
    const std::vector<std::string> expected{
        "build:a1",          "build:a2",          "build:a3",
        "a1:Awake(value=0)", "a2:Awake(value=0)", "a3:Awake(value=0)",
        "a1:Start",          "a2:Start",          "a2-made:Awake(value=0)",
        "a3:Start",          "a2-made:Start",     "a1:Ready",
        "a2:Ready",          "a2:Ready",          "a3:Ready",
        "a2-made:Ready",     "a1:Update",         "a2:Update",
        "a3:Update",         "a2-made:Update"};
    EXPECT_EQ(SceneEvents("a"), expected);
    // A step of an opening is a unit of its own, each given its frame.
    const auto firstStep = std::find(g_events.begin(), g_events.end(), "a2:Ready");
    // Searches from one past the first hit, or it would find the same event again. A curtain
    // update between the two shows that they fell in different frames.
    const auto secondStep = std::find(firstStep + 1, g_events.end(), "a2:Ready");
    EXPECT_NE(std::find(firstStep, secondStep, "curtain:Update"), secondStep);
    testsupport::RunFrame();
    // The opening is not repeated once the scene runs: Ready stays at 2 while Update has gone up
    // to 2.
    EXPECT_EQ(Count("a2:Ready"), 2);
    EXPECT_EQ(Count("a2:Update"), 2);
    // The same scene loaded at once wakes in the same order; each BeforeFirstUpdate runs just
    // before its Update on the first frame, the object a Start made on the frame after.
    Scene::Clear();
    // Emptied after Scene::Clear, because clearing logs the OnDestroy of every component that
    // woke.
    g_events.clear();
    // Ignores the slicing that is still switched on, and builds and wakes the whole scene before
    // returning.
    SceneManager::LoadSceneNow(TEST_SCENE_A);
    testsupport::RunFrame();
    testsupport::RunFrame();
    // Here an object goes from its opening straight to its Update, so a1 updates before a2 is
    // ready, and both of a2's steps fall in one frame. The object made by a2's helper starts in
    // the second frame.
    const std::vector<std::string> atOnce{
        "build:a1",          "build:a2",          "build:a3",
        "a1:Awake(value=0)", "a2:Awake(value=0)", "a3:Awake(value=0)",
        "a1:Start",          "a2:Start",          "a2-made:Awake(value=0)",
        "a3:Start",          "a1:Ready",          "a1:Update",
        "a2:Ready",          "a2:Ready",          "a2:Update",
        "a3:Ready",          "a3:Update",         "a2-made:Start",
        "a1:Update",         "a2:Update",         "a3:Update",
        "a2-made:Ready",     "a2-made:Update"};
    EXPECT_EQ(SceneEvents("a"), atOnce);
}

TEST_F(SlicedLoadTest, ALoadAskedForDuringASlicedLoadReplacesItCleanly) {
    // The kept object asks for B while A is half built, half started or half readied: A's
    // objects go (only the woken ones are told), B loads whole, each of its objects readied once.
    struct Case {
        // The test is made during the curtain's Update, between two units of A's load. `woken` is
        // both the Awake and the OnDestroy count expected for a1, and `a3Started` tells whether
        // every Start had been reached.
        const char* when;
        std::function<bool()> now;
        int woken;
        int a3Started;
    };
    // Nothing wakes before all three steps are built, so a load given up while building has woken
    // no object. In the last case every Start has run, but a3's opening has not.
    const std::vector<Case> cases{
        {"building", [] { return Scene::Find("a1") != nullptr && Scene::Find("a3") == nullptr; }, 0,
         0},
        {"starting", [] { return Count("a1:Start") == 1 && Count("a3:Start") == 0; }, 1, 0},
        {"readying", [] { return Count("a2:Ready") == 1 && Count("a3:Ready") == 0; }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Also removes the previous case's curtain, whose action refers to variables of that round
        // of the loop.
        Scene::Clear();
        g_events.clear();
        RegisterSteps(TEST_SCENE_A, "a");
        RegisterSteps(TEST_SCENE_B, "b");
        bool asked = false;
        Curtain()->OnUpdate = [&] {
            if (!asked && c.now()) {
                asked = true;
                SceneManager::LoadScene(TEST_SCENE_B);
            }
        };
        SceneManager::LoadScene(TEST_SCENE_A);
        // Goes on until the question has been asked and the load that followed is complete. The
        // cap ends the loop if the moment never comes, and the ASSERT on `asked` then reports it.
        for (int i = 0; i < 100 && (!asked || SceneManager::Loading()); ++i) {
            testsupport::RunFrame();
        }
        ASSERT_TRUE(asked);
        ASSERT_FALSE(SceneManager::Loading());
        EXPECT_EQ(SceneManager::ActiveSceneIndex(), TEST_SCENE_B);
        EXPECT_EQ(Scene::Find("a1"), nullptr);
        EXPECT_EQ(Count("a1:Awake(value=0)"), c.woken);
        // A component that woke is told once that it goes; one that never woke is not told at all.
        EXPECT_EQ(Count("a1:OnDestroy"), c.woken);
        EXPECT_EQ(Count("a3:Start"), c.a3Started);
        EXPECT_EQ(Count("a3:Ready"), 0);
        EXPECT_EQ(Count("a1:Update"), 0);
        EXPECT_EQ(Count("b3:Start"), 1);
        testsupport::RunFrame();
        // An opening left over from A, or one run again after the switch, would raise these
        // counts. Object 2 has two steps by design.
        for (const auto& [b, steps] : std::vector<std::pair<std::string, int>>{
                 {"b1", 1}, {"b2", 2}, {"b3", 1}, {"b2-made", 1}}) {
            EXPECT_EQ(Count(b + ":Ready"), steps) << b;
        }
        // The last opening comes before the first update, which marks a sliced load; loaded at
        // once, b1 would update before b3 is ready. A missing Ready fails too, since it gives the
        // end iterator.
        const auto ready = std::find(g_events.begin(), g_events.end(), "b3:Ready");
        EXPECT_LT(ready, std::find(g_events.begin(), g_events.end(), "b1:Update"));
    }
    // Given up for a load at once just the same (a watched game's title).
    Scene::Clear();  // the curtain's check ends with its case
    SceneManager::LoadSceneNow(TEST_SCENE_B);
    SceneManager::LoadScene(TEST_SCENE_A);
    testsupport::RunFrame();
    testsupport::RunFrame();
    // Makes sure A's load is under way, so that the next call really has something to give up.
    ASSERT_TRUE(SceneManager::Loading());
    SceneManager::LoadSceneNow(TEST_SCENE_B);
    EXPECT_FALSE(SceneManager::Loading());
    testsupport::RunFrame();
    // B's objects must not keep the loading mark from the abandoned load, or they would neither
    // update nor draw.
    EXPECT_FALSE(Scene::Find("b1")->IsLoading());
    EXPECT_EQ(Scene::Find("a1"), nullptr);
}

// The curtain destroys a1 when it is built but a3 is not, which is before anything wakes. Find no
// longer returns it after that, so the request is made once.
TEST_F(SlicedLoadTest, AnObjectDestroyedBeforeItWakesNeverWakes) {
    RegisterSteps(TEST_SCENE_A, "a");
    Recorder* curtain = Curtain();
    curtain->OnUpdate = [] {
        if (GameObject* a1 = Scene::Find("a1"); a1 != nullptr && Scene::Find("a3") == nullptr) {
            Scene::Destroy(a1);
        }
    };
    SceneManager::LoadScene(TEST_SCENE_A);
    // The first round runs whatever Loading says, as the load only begins at the end of a frame.
    for (int i = 0; i < 100 && (i == 0 || SceneManager::Loading()); ++i) {
        testsupport::RunFrame();
    }
    testsupport::RunFrame();
    EXPECT_EQ(Count("a1:Awake(value=0)"), 0);
    EXPECT_EQ(Count("a1:OnDestroy"), 0);
    // The rest of the scene is not held up by the missing object and reaches its first update as
    // usual.
    EXPECT_EQ(Count("a2:Update"), 1);
}

// The hidden object is created first, so a lookup that took the first match by name or tag would
// return the wrong one.
TEST_F(SceneTest, LookupsSkipInactiveObjects) {
    GameObject* hidden = Scene::CreateGameObject("Thing");
    hidden->SetTag("Marker");
    hidden->SetActive(false);
    GameObject* shown = Scene::CreateGameObject("Thing");
    shown->SetTag("Marker");
    EXPECT_EQ(Scene::Find("Thing"), shown);
    EXPECT_EQ(Scene::FindWithTag("Marker"), shown);
    EXPECT_EQ(Scene::FindById(hidden->Id()), hidden) << "by id finds inactive objects too";
}

// The chain is A over B over C. Hanging A under C, or under itself, would make a loop that a walk
// up the parents never leaves, so both calls leave A a root.
TEST_F(SceneTest, ParentingRefusesCyclesAndMovesBetweenParents) {
    GameObject* a = Scene::CreateGameObject("A");
    GameObject* b = Scene::CreateGameObject("B", a);
    GameObject* c = Scene::CreateGameObject("C", b);
    a->SetParent(c);  // would make a cycle
    EXPECT_EQ(a->Parent(), nullptr);
    a->SetParent(a);
    EXPECT_EQ(a->Parent(), nullptr);

    // Moving C takes it out of B's list and puts it at the end of A's, so the children come out as
    // B, then C, and the old path "B/C" finds nothing.
    c->SetParent(a);
    EXPECT_EQ(c->Parent(), a);
    EXPECT_TRUE(b->Children().empty());
    EXPECT_EQ(a->Children(), (std::vector<GameObject*>{b, c}));
    EXPECT_EQ(a->FindChild("C"), c);
    EXPECT_EQ(a->FindChild("B/C"), nullptr);
}

// A slash goes down one level, and each part must name a direct child of the object reached so
// far. A plain "Label" is therefore not found from the root, two levels above it.
TEST_F(SceneTest, FindChildFollowsAPathOfNames) {
    GameObject* root = Scene::CreateGameObject("Root");
    GameObject* panel = Scene::CreateGameObject("Panel", root);
    GameObject* label = Scene::CreateGameObject("Label", panel);
    EXPECT_EQ(root->FindChild("Panel/Label"), label);
    EXPECT_EQ(root->FindChild("Panel"), panel);
    EXPECT_EQ(root->FindChild("Panel/Missing"), nullptr);
    EXPECT_EQ(root->FindChild("Label"), nullptr) << "only direct children by a plain name";
}

// GetComponents looks at the object alone and finds r1. The search through children includes the
// object itself and skips inactive ones, giving r1 and r2; passing true adds r3.
TEST_F(SceneTest, ComponentsAreFoundByTypeThroughTheTree) {
    GameObject* root = Scene::CreateGameObject("Root");
    root->AddComponent<Recorder>("r1");
    GameObject* child = Scene::CreateGameObject("Child", root);
    child->AddComponent<Recorder>("r2");
    GameObject* hidden = Scene::CreateGameObject("Hidden", root);
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>("r3");
    EXPECT_EQ(root->GetComponents<Recorder>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 3u);
    // Three recorders exist in the scene, and the one on the root, created first, is returned.
    EXPECT_EQ(Scene::FindObjectOfType<Recorder>(), root->GetComponent<Recorder>());
}

}  // namespace
