// The tutorial as the player meets it: the four pages opened from one another and left for the
// title, each with its pictures and real dice; the example pictures' rhythm; and example dice
// that ignore the colour-blind setting, since the pages name the colours they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Probe.h"
#include "game/Dice.h"
#include "game/Enums.h"
#include "persistence/SaveManager.h"
#include "platform/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Assets.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "presentation/PaletteManager.h"
#include "scenes/Scenes.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"
#include "support/GameStateStub.h"
#include "support/TempDir.h"
#include "support/TouchDriver.h"
#include "ui/ExampleCycler.h"
#include "ui/TutorialManager.h"
#include "ui/UIButton.h"

using namespace platform;
using Enums::DiceColor;
using Page = Enums::Scene;

namespace {

// The engine takes scene numbers as plain integers, and the game's scenes are registered under
// their enum values.
int Index(Page s) {
    return static_cast<int>(s);
}

// Every live component of one kind, in creation order.
template <typename T>
std::vector<T*> All() {
    std::vector<T*> out;
    for (GameObject* o : Scene::Objects()) {
        // A destroyed object can still be listed until it is cleared away, so it is skipped here.
        // Inactive objects are kept, and an object contributes one component at most.
        if (T* c = o->GetComponent<T>(); c != nullptr && !o->IsDestroyed()) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> ShownTexts() {
    std::vector<std::string> out;
    for (GameObject* o : Scene::Objects()) {
        // Text on an inactive object, or under an inactive parent, is left out, so a label that
        // exists but is switched off does not count as shown.
        if (auto* t = o->GetComponent<TextRenderer>(); t && o->ActiveInHierarchy()) {
            out.push_back(t->Text());
        }
    }
    return out;
}

// Matches a whole label exactly, not a part of one.
bool Shows(const std::string& text) {
    const auto texts = ShownTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class TutorialTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        // The old root is read before it is replaced, so that TearDown can put it back for tests
        // that follow. Assets, storage and services are all pointed at their test places before
        // the engine is made, and the scenes are registered last, ready for Open.
        _assetRoot = Assets::Root();
        Assets::SetRoot(OZRITH_TEST_ASSETS);
        Storage::SetDataPath(dir.Path());
        Services::Install(MakeDesktopServices({.dataFolder = dir.Path()}));
        engine = std::make_unique<Engine>(EngineConfig{});
        touch = std::make_unique<testsupport::TouchDriver>(*engine);
        Scenes::RegisterAll();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the touch driver was built on the engine and
        // has to go before it, and the services stay until the engine is gone.
        touch.reset();
        engine.reset();
        Services::Reset();
        Assets::SetRoot(_assetRoot);
        CleanEngine::TearDown();
    }

    void Open(Page page) {
        // Starts the engine directly at the page, so a test can reach any page without walking
        // there, and can call this again to jump to another.
        engine->Start(Index(page));
        touch->Idle(2);
    }

    void Press(const std::string& text) {
        std::string error;
        const auto at = app::Probe::ResolveTarget("button:" + text, error);
        // A failed assertion here returns from Press alone; the calling test goes on, and its next
        // scene check fails too.
        ASSERT_TRUE(at.has_value()) << error;
        touch->Tap(*at + Vec3{0.0f, 0.1f, 0.0f});
        // The tap may ask for another scene, and these frames let that load finish before the
        // caller looks at the active scene.
        touch->Idle(2);
    }

    testsupport::TempDir dir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<testsupport::TouchDriver> touch;

private:
    std::string _assetRoot;
};

// The page is opened once, and each row then starts where the press of the row before has led, so
// the order of the rows matters.
TEST_F(TutorialTest, NextWalksThePagesInOrderAndExitReturnsToTheTitle) {
    Open(Page::TUTORIAL_1);
    const struct {
        Page page;
        const char* button;
        Page leadsTo;
    } walk[] = {
        {Page::TUTORIAL_1, "Next", Page::TUTORIAL_2},
        {Page::TUTORIAL_2, "Next", Page::TUTORIAL_3},
        {Page::TUTORIAL_3, "Next", Page::TUTORIAL_4},
        {Page::TUTORIAL_4, "Exit", Page::TITLE},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(Enums::Name(step.page));
        ASSERT_EQ(SceneManager::ActiveSceneIndex(), Index(step.page));
        ASSERT_NE(TutorialManager::Instance, nullptr);
        // The step number is the scene number less one: page one is scene 2 and has step 1, page
        // four is scene 5 and has step 4.
        EXPECT_EQ(TutorialManager::Instance->Step, Index(step.page) - 1);
        EXPECT_TRUE(Shows("How To Play"));
        EXPECT_TRUE(Shows(step.button));
        EXPECT_FALSE(Shows(std::string(step.button) == "Next" ? "Exit" : "Next"));
        Press(step.button);
        EXPECT_EQ(SceneManager::ActiveSceneIndex(), Index(step.leadsTo));
    }
    EXPECT_EQ(TutorialManager::Instance, nullptr) << "nothing of the tutorial survives";
}

TEST_F(TutorialTest, TheBackButtonTurnsToThePageBeforeAndFromTheFirstToTheTitle) {
    const struct {
        Page page;
        Page leadsTo;
    } steps[] = {
        {Page::TUTORIAL_4, Page::TUTORIAL_3},
        {Page::TUTORIAL_2, Page::TUTORIAL_1},
        {Page::TUTORIAL_1, Page::TITLE},
    };
    // Each row opens its own page afresh, so the rows do not depend on one another.
    for (const auto& step : steps) {
        SCOPED_TRACE(Enums::Name(step.page));
        Open(step.page);
        Press("back");
        EXPECT_EQ(SceneManager::ActiveSceneIndex(), Index(step.leadsTo));
    }
}

// The keys differ from the on-screen back button, which turns back by one page: from page two the
// button leads to page one, while a key goes straight to the title.
TEST_F(TutorialTest, TheBackKeysLeaveAnyPageForTheTitle) {
    for (const Key key : {Key::ESCAPE, Key::BACK}) {
        for (const Page page : {Page::TUTORIAL_2, Page::TUTORIAL_4}) {
            Open(page);
            // The key goes down inside the frame, and the title must be the active scene once that
            // single frame is over.
            touch->Frame([key] { Input::KeyDown(key); });
            EXPECT_EQ(SceneManager::ActiveSceneIndex(), Index(Page::TITLE));
        }
    }
}

TEST_F(TutorialTest, AManagerLeftAtItsDefaultStepIsPageOne) {
    Open(Page::TUTORIAL_3);
    // Page three's own manager is removed first, and a frame passes so that it has gone before the
    // bare one takes its place as Instance.
    Scene::Destroy(&TutorialManager::Instance->GetGameObject());
    touch->Idle(1);
    Scene::Instantiate([](GameObject*) {
        GameObject* o = Scene::CreateGameObject("Bare TutorialManager");
        // Only the button prefab is set, inside the factory and so before the manager's first
        // frame. Step is left alone, which is what the test is about.
        o->AddComponent<TutorialManager>()->UIButtonPrefab = Templates::Button;
        return o;
    });
    touch->Idle(1);
    EXPECT_EQ(TutorialManager::Instance->Step, 1);
    EXPECT_TRUE(Shows("Next"));
    // Page three is still the loaded scene, yet the move leads to page two: the destination
    // follows from Step, not from the scene the manager stands in.
    TutorialManager::Instance->NextStep();
    touch->Idle(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), Index(Page::TUTORIAL_2));
}

TEST_F(TutorialTest, EveryPageCyclesPicturesOfItsOwnAndShowsRealDiceThatNeverRoll) {
    for (const Page page :
         {Page::TUTORIAL_1, Page::TUTORIAL_2, Page::TUTORIAL_3, Page::TUTORIAL_4}) {
        SCOPED_TRACE(Enums::Name(page));
        Open(page);
        const auto cyclers = All<ExampleCycler>();
        ASSERT_FALSE(cyclers.empty());
        for (const ExampleCycler* cycler : cyclers) {
            ASSERT_FALSE(cycler->Sprites.empty());
            // Just after opening, a picture must still be the first in its list, as the first
            // change comes only after four seconds.
            EXPECT_EQ(cycler->GetGameObject().GetComponent<SpriteRenderer>()->Sprite(),
                      cycler->Sprites.front());
            for (const std::string& sprite : cycler->Sprites) {
                EXPECT_TRUE(Assets::Sprite(Assets::SpriteId(sprite)).loaded) << sprite;
            }
        }
        // Values and colours are copied now, because the dice are read again through the same
        // pointers after 120 frames and would otherwise be compared with themselves.
        std::vector<std::pair<int, DiceColor>> faces;
        const auto dice = All<Dice>();
        ASSERT_FALSE(dice.empty());
        for (const Dice* die : dice) {
            EXPECT_TRUE(die->TutorialMode);
            faces.emplace_back(die->Value, die->Color);
        }
        touch->Idle(120);
        for (size_t i = 0; i < dice.size(); ++i) {
            EXPECT_EQ(dice[i]->Value, faces[i].first);
            EXPECT_EQ(dice[i]->Color, faces[i].second);
        }
    }
}

// A bare cycler, stepped by frames of 3/32 s: a length that adds up without rounding and falls
// on a boundary only every 12 s, so most changes happen inside a frame and leave a remainder.
class ExampleCyclerTest : public testsupport::CleanEngine {
protected:
    // 3/32 has an exact binary form, so sums of it stay exact, and 128 steps make 12 s. The first
    // change falls in frame 43, at 4.03125 s, with 0.03125 s left over.
    static constexpr float STEP = 0.09375f;

    // The list must hold at least one name, since its first entry also becomes the renderer's
    // starting sprite. The factory may capture it by reference because it has finished by the time
    // Instantiate returns.
    ExampleCycler* Make(std::vector<std::string> sprites) {
        GameObject* o = Scene::Instantiate([&sprites](GameObject*) {
            GameObject* obj = Scene::CreateGameObject("ExampleCycler");
            obj->AddComponent<SpriteRenderer>(SpriteDef{.sprite = sprites.front()});
            obj->AddComponent<ExampleCycler>()->Sprites = sprites;
            return obj;
        });
        return o->GetComponent<ExampleCycler>();
    }
    static const std::string& Shown(const ExampleCycler* c) {
        return c->GetGameObject().GetComponent<SpriteRenderer>()->Sprite();
    }
};

TEST_F(ExampleCyclerTest, EachPictureStaysForTheCycleTimeAndTheListRepeats) {
    const std::vector<std::vector<std::string>> lists = {
        {"first", "second", "third"},
        {"only"},
        {"a", "b"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.front());
        ExampleCycler* cycler = Make(list);
        double elapsed = 0.0;
        // 400 frames make 37.5 s, enough for the three-picture list, which takes 12 s a round, to
        // repeat three times.
        for (int frame = 0; frame < 400; ++frame) {
            testsupport::RunFrame(STEP);
            elapsed += STEP;
            // At 4.03125 s the quotient is just over 1, so the second picture is due. A cycler
            // that dropped the remainder at each change would take 43 frames a picture and reach
            // its third change in frame 129, whereas 12 s is reached in frame 128, and this check
            // would catch it.
            const auto expected = static_cast<size_t>(elapsed / 4.0) % list.size();
            ASSERT_EQ(Shown(cycler), list[expected]) << "after " << elapsed << " s";
            ASSERT_EQ(cycler->CycleIndex(), static_cast<int>(expected));
        }
        Scene::Destroy(&cycler->GetGameObject());
        // A frame of no length clears away the destroyed cycler without adding time, so the next
        // list starts alone.
        testsupport::RunFrame(0.0f);
    }
}

TEST_F(ExampleCyclerTest, ThePictureChangesInTheFrameThatReachesTheCycleTime) {
    ExampleCycler* cycler = Make({"first", "second"});
    // 63 frames of 1/16 s come to 3.9375 s and the 64th makes exactly 4 s, with no rounding. The
    // change must come on reaching the limit, not only on passing it.
    for (int frame = 0; frame < 63; ++frame) {
        testsupport::RunFrame(0.0625f);
    }
    EXPECT_EQ(Shown(cycler), "first") << "3.9375 s";
    testsupport::RunFrame(0.0625f);
    EXPECT_EQ(Shown(cycler), "second") << "4 s";
}

TEST_F(TutorialTest, ExampleDiceKeepTheDefaultPaletteWhateverTheColourBlindSetting) {
    // A page has to be opened first so that SaveManager has an instance to take the setting.
    Open(Page::TUTORIAL_1);
    ASSERT_NE(SaveManager::Instance, nullptr);
    for (const bool colorblind : {false, true}) {
        SCOPED_TRACE(colorblind ? "colour-blind" : "default");
        // The setting is changed before the pages are opened below, so their dice are built with
        // it already in force.
        SaveManager::Instance->ToggleColorblind(colorblind);
        // A game's palette left behind as well: the example dice must not consult it.
        testsupport::GameStateStub game;
        game.Game().Palette = colorblind ? Enums::Palette::COLORBLIND : Enums::Palette::DEFAULT;
        for (const Page page : {Page::TUTORIAL_1, Page::TUTORIAL_2, Page::TUTORIAL_3}) {
            Open(page);
            for (const Dice* die : All<Dice>()) {
                const GameObject& o = die->GetGameObject();
                const Color body = o.FindChild("Body")->GetComponent<SpriteRenderer>()->GetColor();
                // The expected colour is looked up in the default palette on both passes, so on
                // the colour-blind pass a die that followed the setting or the game's palette
                // would differ.
                const Color expected =
                    PaletteManager::Instance->GetColor(Enums::Palette::DEFAULT, die->Color);
                EXPECT_EQ(body.r, expected.r);
                EXPECT_EQ(body.g, expected.g);
                EXPECT_EQ(body.b, expected.b);
                EXPECT_EQ(o.FindChild("Pattern")->GetComponent<SpriteRenderer>()->Sprite(), "");
            }
        }
    }
}

}  // namespace
