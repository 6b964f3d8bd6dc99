// The settings list over a real settings store: five rows in place, each toggle showing whether
// its feature is on, and a flip reaching the store in the same frame.
#include "ui/OptionsMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "persistence/SaveManager.h"
#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Storage.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"
#include "support/TempDir.h"
#include "support/TouchDriver.h"
#include "ui/UIToggle.h"

namespace {

using platform::GameObject;
using platform::Scene;
using platform::Vec3;

// Tests fill store->Data first where they need special settings, then call Open() and tap at world
// positions through touch. The settings store is the same component that the menu reads and
// writes, so a test can look at store->Data right after a tap.
class OptionsMenuTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        // The base sets up first, and the data path points at the temporary folder before the
        // SaveManager exists, so the save file these tests look for lies in that folder.
        CleanEngine::SetUp();
        platform::Storage::SetDataPath(dir.Path());
        Scene::Instantiate(Templates::MainCamera);
        Scene::Instantiate(Templates::InputManager);
        store = Scene::CreateGameObject("SaveManager")->AddComponent<SaveManager>();
    }
    // The one idle frame lets the new menu run before a test looks at it. Settings that the menu
    // should show must be in the store before this call.
    GameObject* Open() {
        GameObject* menu = Scene::Instantiate(Templates::OptionsMenu);
        touch.Idle(1);
        return menu;
    }

    testsupport::TempDir dir;
    // The touch driver is built from the engine, so the engine has to be declared first. Members
    // are destroyed in reverse order, which also ends the engine before its folder goes.
    platform::Engine engine{platform::EngineConfig{}};
    testsupport::TouchDriver touch{engine};
    SaveManager* store = nullptr;
};

TEST_F(OptionsMenuTest, RowsStandInPlaceShowingWhetherEachFeatureIsOn) {
    store->Data.MusicMuted = true;
    store->Data.DisableScreenshake = true;
    store->Data.Colorblind = true;
    GameObject* menu = Open();

    struct Row {
        const char* text;
        float y;
        bool on;
    };
    // The rows stand 1.1 units apart. Music and Screenshake are expected off because their stored
    // flags say muted and disabled, the reverse of what the toggle shows; Colorblind is stored the
    // same way round as it is shown.
    const Row rows[] = {
        {"Sound", 1.75f, true},         {"Music", 0.65f, false},      {"Haptics", -0.45f, true},
        {"Screenshake", -1.55f, false}, {"Colorblind", -2.65f, true},
    };
    const auto& children = menu->Children();
    // Five rows of a label followed by its toggle make ten children. The loop indexes by that
    // pairing, so a wrong count must stop the test here.
    ASSERT_EQ(children.size(), 10u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].text);
        // For Haptics, i is 2, so its label is child 4 and its toggle child 5.
        const GameObject* label = children[2 * i];
        const GameObject* toggle = children[2 * i + 1];
        const auto* text = label->GetComponent<platform::TextRenderer>();
        EXPECT_EQ(text->Text(), rows[i].text);
        EXPECT_EQ(text->SortingLayer(), "Overlay UI");
        EXPECT_EQ(label->GetTransform().LocalPosition(), (Vec3{-2.5f, rows[i].y, 0.0f}));
        EXPECT_EQ(toggle->GetTransform().LocalPosition(), (Vec3{1.0f, rows[i].y, 0.0f}));
        EXPECT_EQ(toggle->GetComponent<UIToggle>()->On, rows[i].on);
    }
    // Showing the stored state tells the store nothing.
    EXPECT_FALSE(platform::Storage::FileExists(SaveManager::GetSaveDataPath()));
}

TEST_F(OptionsMenuTest, FlippingSoundOffReachesTheStoreAtOnceAndTheKnobFollows) {
    GameObject* menu = Open();
    GameObject* sound = menu->Children()[1];
    const auto* track = sound->FindChild("Body")->GetComponent<platform::SpriteRenderer>();

    // The point is the Sound toggle's own position, x 1.0 on the row at 1.75.
    touch.MouseDown({1.0f, 1.75f, 0.0f});
    touch.MouseUp({1.0f, 1.75f, 0.0f});
    EXPECT_TRUE(store->Data.SoundMuted);
    EXPECT_TRUE(platform::Storage::FileExists(SaveManager::GetSaveDataPath()));
    EXPECT_GT(track->GetColor().g, 0.0f);  // still fading from green

    touch.Idle(30);
    EXPECT_FLOAT_EQ(sound->FindChild("Inner")->GetTransform().LocalPosition().x, -0.175f);
    EXPECT_EQ(track->GetColor(), (platform::Color{0.0f, 0.0f, 0.0f, 0.5f}));
    // The other settings are untouched.
    EXPECT_FALSE(store->Data.MusicMuted);
    EXPECT_FALSE(store->Data.Colorblind);
}

TEST_F(OptionsMenuTest, TheWholeRowIsTheTargetAndRowsNeverOverlap) {
    Open();
    // The expected flags are the state after each tap, and taps build on one another: Music goes
    // muted, Haptics goes disabled, Music comes back on, and the last tap leaves both as they
    // were.
    const struct {
        Vec3 at;
        bool musicMuted, hapticsDisabled;
    } taps[] = {
        {{-2.3f, 0.65f, 0.0f}, true, false},  // on the "Music" label
        {{0.0f, -0.4f, 0.0f}, true, true},    // between label and switch of "Haptics"
        {{1.0f, 0.12f, 0.0f}, false, true},   // just inside the music row's lower edge
        {{2.2f, -0.45f, 0.0f}, false, true},  // beyond the row's end: nothing
    };
    for (const auto& tap : taps) {
        touch.MouseDown(tap.at);
        touch.MouseUp(tap.at);
        EXPECT_EQ(store->Data.MusicMuted, tap.musicMuted) << tap.at.x << "," << tap.at.y;
        EXPECT_EQ(store->Data.DisableHaptics, tap.hapticsDisabled) << tap.at.x << "," << tap.at.y;
        // Sound is the row above Music and must not pick up a neighbour's tap.
        EXPECT_FALSE(store->Data.SoundMuted);
    }
}

TEST_F(OptionsMenuTest, ColorblindIsShownAndStoredAsItIs) {
    GameObject* menu = Open();
    touch.Tap({1.0f, -2.65f, 0.0f});
    // Child 9 is the last toggle, Colorblind. It starts off, and a tap turns both the switch and
    // the stored flag on, with no reversal between them.
    EXPECT_TRUE(menu->Children()[9]->GetComponent<UIToggle>()->On);
    EXPECT_TRUE(store->Data.Colorblind);
}

}  // namespace
