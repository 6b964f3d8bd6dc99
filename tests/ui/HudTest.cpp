// The HUD in a bare game scene (state machine, deck, stores and services, no board): the popup
// timeline and its rewards, taps that skip it, the score panel's first-game look, the pause
// menu, and the game-over screen with the buttons that leave the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/Const.h"
#include "game/Deck.h"
#include "game/GameManager.h"
#include "interaction/InputManager.h"
#include "persistence/SaveManager.h"
#include "persistence/SessionManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/render/Assets.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TextureCache.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/HudTemplates.h"
#include "scenes/SoundTemplates.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "services/AnalyticsManager.h"
#include "services/HapticsManager.h"
#include "services/LeaderboardManager.h"
#include "support/TempDir.h"
#include "support/TouchDriver.h"
#include "support/TraceRecorder.h"
#include "ui/BonusPopup.h"
#include "ui/Flourish.h"
#include "ui/ScoreHolder.h"
#include "ui/UI.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

using namespace platform;
using Enums::SpecialMoves;
using Enums::State;
using testsupport::TempDir;
using testsupport::TouchDriver;
using testsupport::TraceRecorder;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

bool Live(const GameObject* o) {
    return o->ActiveInHierarchy() && !o->IsDestroyed();
}

// Every text on screen, in creation order.
std::vector<std::string> ShownTexts() {
    std::vector<std::string> out;
    for (GameObject* o : Scene::Objects()) {
        if (const auto* t = o->GetComponent<TextRenderer>(); t != nullptr && Live(o)) {
            if (!t->Text().empty()) {
                out.push_back(t->Text());
            }
        }
    }
    return out;
}

// Waiting hidden for the game to end, from the scene's start.
bool OnTheGameOverSheetAhead(const GameObject* o) {
    for (; o != nullptr; o = o->Parent()) {
        if (o->Name() == "Game Over Sheet" && !o->ActiveSelf()) {
            return true;
        }
    }
    return false;
}

// Any object with this text, shown or hidden, that has not been removed (the game-over sheet
// waiting aside apart).
bool Exists(const std::string& text) {
    for (GameObject* o : Scene::Objects()) {
        if (const auto* t = o->GetComponent<TextRenderer>();
            t != nullptr && t->Text() == text && !OnTheGameOverSheetAhead(o)) {
            return true;
        }
    }
    return false;
}

// The opacity of the label reading `text` (its own text, not its outline's copies).
float TextAlpha(const std::string& text) {
    for (GameObject* o : Scene::Objects()) {
        const auto* t = o->GetComponent<TextRenderer>();
        if (t != nullptr && Live(o) && t->Text() == text && o->GetComponent<UILabel>() != nullptr) {
            return t->GetColor().a;
        }
    }
    return -1.0f;
}

bool Shows(const std::string& text) {
    const auto texts = ShownTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The button whose label reads `text`.
GameObject* ButtonWithText(const std::string& text) {
    for (GameObject* o : Scene::Objects()) {
        const auto* t = o->GetComponent<TextRenderer>();
        if (t != nullptr && Live(o) && t->Text() == text && o->Parent() != nullptr &&
            o->Parent()->GetComponent<UIButton>() != nullptr) {
            return o->Parent();
        }
    }
    return nullptr;
}

GameObject* Hud() {
    return Scene::FindWithTag("GlobalTouch");
}

GameObject* PauseButton() {
    return &Hud()->GetComponentInChildren<UIButton>(true)->GetGameObject();
}

GameObject* ScorePanel() {
    return &Hud()->GetComponentInChildren<ScoreHolder>(true)->GetGameObject();
}

BonusPopup* Popup() {
    return Scene::FindObjectOfType<BonusPopup>();
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override { Storage::SetDataPath(dir.Path()); }
    void TearDown() override {
        touch.reset();
        engine.reset();
        Services::Reset();
    }

    // A game scene whose opening has run, with the stack brought to a plain PLAY: there is no
    // board here to take SHOW_GAME off it.
    // With `settle` false the test goes on inside the moment PLAY started, before a frame draws.
    void Launch(int highScore = 0, bool signIn = true, bool settle = true) {
        touch.reset();
        engine.reset();
        Services::Reset();
        Services::Install(MakeDesktopServices({.dataFolder = dir.Path(), .signIn = signIn}));
        engine = std::make_unique<Engine>(EngineConfig{});
        touch = std::make_unique<TouchDriver>(*engine);
        Scene::Instantiate(Templates::MainCamera);
        Scene::CreateGameObject("SaveManager")->AddComponent<SaveManager>();
        SaveManager::Instance->Data.HighScore = highScore;
        Scene::CreateGameObject("SessionManager")->AddComponent<SessionManager>();
        Scene::CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        Scene::CreateGameObject("LeaderboardManager")->AddComponent<LeaderboardManager>();
        Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
        Scene::Instantiate(Templates::SoundManagerObject);
        Scene::Instantiate(Templates::Curtain);
        Scene::Instantiate(Templates::InputManager);
        Scene::CreateGameObject("GameManager")->AddComponent<GameManager>();
        Scene::CreateGameObject("Deck")->AddComponent<Deck>();
        Scene::Instantiate(Templates::Hud);
        touch->Idle(3);  // the opening, and the desktop games service signs in
        GameManager::Instance->States.clear();
        GameManager::Instance->AddState(State::PLAY);
        if (settle) {
            touch->Idle(1);
        }
        trace.lines.clear();
    }

    GameManager& Game() { return *GameManager::Instance; }

    // What the board does after a clear: the popup, then the shattering.
    void Clear(SpecialMoves move) {
        UI::Instance->SetPendingSpecialMove(move);
        Game().AddStates({State::WAIT_FOR_POPUP, State::WAIT_FOR_SHATTER});
    }

    void TapOn(GameObject* object) {
        ASSERT_NE(object, nullptr);
        // A little above the centre: a button's touch area covers its raised face.
        touch->Tap(object->GetTransform().Position() + Vec3{0.0f, 0.1f, 0.0f});
    }

    // A tap on an empty part of the screen.
    void TapNothing() { touch->Tap({0.0f, -3.0f, 0.0f}); }

    int Count(const std::string& kind, const std::string& key, const std::string& value) const {
        int n = 0;
        for (const auto& l : trace.Of(kind)) {
            n += l.value(key, "") == value ? 1 : 0;
        }
        return n;
    }

    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& l : trace.Of("analytics")) {
            if (l.value("event", "") == name) {
                out.push_back(l);
            }
        }
        return out;
    }

    int Pushes(const std::string& state) const {
        int n = 0;
        for (const auto& l : trace.Of("state")) {
            n += l["op"] == "push" && l["state"] == state ? 1 : 0;
        }
        return n;
    }

    TempDir dir;
    TraceRecorder trace;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TouchDriver> touch;
};

TEST_F(HudTest, AClearWithoutSpecialMoveGoesStraightOnToShatteringWithoutDimming) {
    Launch();
    Clear(SpecialMoves::NONE);
    // Within the call that pushed it, before any frame has run.
    EXPECT_EQ(Game().GetCurrentState(), State::WAIT_FOR_SHATTER);
    EXPECT_EQ(Game().ScoreMultiplier, 1);
    touch->Idle(40);
    const auto* overlay = Scene::Find("Overlay")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(overlay->GetColor().a, 0.0f);
    EXPECT_FALSE(Popup()->IsMoving);
    EXPECT_TRUE(Events("recordSpecialMove").empty());
}

TEST_F(HudTest, ASpecialClearGrantsItsRewardAtOnceAndKeepsItWhileTheDiceShatter) {
    struct Case {
        SpecialMoves move;
        const char* title;
        const char* message;
        int multiplier;
        int extraRerolls;
    };
    const Case cases[] = {
        {SpecialMoves::SAME_VALUE, "Same Value", "Double Points", 2, 0},
        {SpecialMoves::SAME_COLOR, "Same Color", "Double Points", 2, 0},
        {SpecialMoves::ROW_AND_COLUMN, "Double Clear", "Triple Points\n+1 Reroll", 3, 1},
    };
    for (const Case& c : cases) {
        Launch();
        const int rerolls = Deck::Instance->Rerolls;
        Clear(c.move);
        EXPECT_EQ(Game().GetCurrentState(), State::WAIT_FOR_POPUP);
        EXPECT_EQ(Game().ScoreMultiplier, c.multiplier) << c.title;
        EXPECT_EQ(Deck::Instance->Rerolls, rerolls + c.extraRerolls) << c.title;
        EXPECT_TRUE(Shows(c.title));
        EXPECT_TRUE(Shows(c.message));
        const auto events = Events("recordSpecialMove");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["params"]["specialMove"], std::string(Enums::Name(c.move)));

        while (Game().GetCurrentState() == State::WAIT_FOR_POPUP) {
            touch->Idle(1);
        }
        // The dice burst under the reward; only the next PLAY resets it.
        EXPECT_EQ(Game().GetCurrentState(), State::WAIT_FOR_SHATTER);
        EXPECT_EQ(Game().ScoreMultiplier, c.multiplier) << c.title;
        EXPECT_EQ(Deck::Instance->Rerolls, rerolls + c.extraRerolls) << c.title;
        Game().CompleteState(State::WAIT_FOR_SHATTER);
        EXPECT_EQ(Game().ScoreMultiplier, 1);
    }
}

TEST_F(HudTest, ThePopupBurstsOnceOnArrivalAndItsStateEndsOnlyOnceItHasLeft) {
    Launch();
    Clear(SpecialMoves::SAME_COLOR);
    float elapsed = 0.0f;
    std::optional<float> burstAt;
    std::optional<float> leavingAt;
    while (Game().GetCurrentState() == State::WAIT_FOR_POPUP && elapsed < 5.0f) {
        touch->Idle(1);
        elapsed += FRAME;
        if (!burstAt && Count("haptic", "preset", HapticPresetName(HapticPreset::SUCCESS)) > 0) {
            burstAt = elapsed;
        }
        // BACK_IN first draws back upwards, so any move off the middle is the start of the leaving.
        if (!leavingAt && elapsed > 1.0f && Popup()->GetTransform().Position().y != 0.0f) {
            leavingAt = elapsed;
        }
    }
    ASSERT_TRUE(burstAt && leavingAt);
    EXPECT_GT(*burstAt, 0.5f);
    EXPECT_LT(*burstAt, 0.5f + 2 * FRAME);
    EXPECT_GT(*leavingAt, 2.0f);
    EXPECT_LT(*leavingAt, 2.0f + 2 * FRAME);
    EXPECT_GT(elapsed, 2.5f);
    EXPECT_LT(elapsed, 2.5f + 3 * FRAME);
    EXPECT_EQ(Count("haptic", "preset", HapticPresetName(HapticPreset::SUCCESS)), 1);
    EXPECT_EQ(Count("sound", "cue", "Popup"), 1);
    // Gone below the screen, where the next popup starts from.
    EXPECT_EQ(Popup()->GetTransform().Position().y, -Util::GetScreenHeightInUnits() / 2 - 4);
}

TEST_F(HudTest, ThePopupsWordsAreMadeOnceAtTheSizeTheySettleAtThroughItsPop) {
    Launch();
    Clear(SpecialMoves::ROW_AND_COLUMN);
    // Every height the popup's title is asked for while it pops, overshoots and rests.
    std::set<int> heights;
    for (int frame = 0; frame < 60; ++frame) {
        touch->Idle(1);
        DrawList list;
        RenderSystem::BuildFrame(list);
        for (const DrawBatch& b : list.batches) {
            if (b.texture.kind == TextureRequest::Kind::Text &&
                TextCache::Get(b.texture.asset).text == "Double Clear") {
                heights.insert(b.texture.height);
            }
        }
    }
    EXPECT_EQ(heights.size(), 1u) << "the pop grows the words a step: they keep one texture";
}

TEST_F(HudTest, ATapOnNothingSendsARestingPopupAwayAndIsIgnoredOtherwise) {
    struct Case {
        const char* what;
        float tapAt;
        float doneAfter;
    };
    const Case cases[] = {
        {"resting", 1.0f, 1.5f},
        {"still arriving", 0.3f, 2.5f},
        {"already leaving", 2.2f, 2.5f},
    };
    for (const Case& c : cases) {
        Launch();
        Clear(SpecialMoves::SAME_VALUE);
        float elapsed = 0.0f;
        bool tapped = false;
        while (Game().GetCurrentState() == State::WAIT_FOR_POPUP && elapsed < 5.0f) {
            if (!tapped && elapsed + FRAME >= c.tapAt) {
                TapNothing();  // the touch ends in the second of its two frames
                elapsed += 2 * FRAME;
                tapped = true;
            } else {
                touch->Idle(1);
                elapsed += FRAME;
            }
        }
        EXPECT_GT(elapsed, c.doneAfter) << c.what;
        EXPECT_LT(elapsed, c.doneAfter + 4 * FRAME) << c.what;
    }
}

TEST_F(HudTest, TheScorePanelShowsTheBestScoreUnderAnOrnamentOnlyOnceThereIsOne) {
    struct Case {
        int highScore;
        bool twoLines;
    };
    for (const Case c : {Case{0, false}, Case{25, true}}) {
        // Checked as the panel appears: in a game it appears during a frame's updates and is
        // drawn in that same frame.
        Launch(c.highScore, true, false);
        GameObject* panel = ScorePanel();
        EXPECT_TRUE(Live(panel));
        EXPECT_EQ(Live(panel->FindChild("Flourish")), c.twoLines);
        EXPECT_TRUE(Shows("Score: 0"));
        EXPECT_EQ(Shows("High Score: 25"), c.twoLines);
        const auto* body = panel->FindChild("Body")->GetComponent<SpriteRenderer>();
        const auto* shadow = panel->FindChild("Shadow")->GetComponent<SpriteRenderer>();
        EXPECT_EQ(body->Size().y, c.twoLines ? 1.0f : 0.8f);
        EXPECT_EQ(shadow->Size().y, c.twoLines ? 1.2f : 1.0f);
        Game().IncrementScore(4);
        EXPECT_TRUE(Shows("Score: 4"));
    }
}

TEST_F(HudTest, PauseWorksOnlyInPlayAndResumeClearsTheWholeMenu) {
    Launch();
    for (const State busy : {State::DRAG_DICE, State::WAIT_FOR_SHATTER}) {
        Game().AddState(busy);
        TapOn(PauseButton());
        touch->Idle(2);
        EXPECT_EQ(Game().GetCurrentState(), busy);
        EXPECT_FALSE(Shows("PAUSED"));
        Game().CompleteState(busy);
    }

    TapOn(PauseButton());
    EXPECT_EQ(Game().GetCurrentState(), State::PAUSED);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 0.25f);
    EXPECT_FALSE(Live(PauseButton()));
    EXPECT_FALSE(Live(ScorePanel()));
    EXPECT_TRUE(Shows("PAUSED"));
    EXPECT_TRUE(Shows("High Score: 0"));
    touch->Idle(70);  // the options rows are built and the buttons have risen
    EXPECT_TRUE(Shows("Colorblind"));
    const float h = Util::GetScreenHeightInUnits() / 2;
    EXPECT_NEAR(ButtonWithText("Resume")->GetTransform().Position().y, -h + 2.5f, 1e-4f);
    EXPECT_NEAR(ButtonWithText("Exit")->GetTransform().Position().y, -h + 1.25f, 1e-4f);

    TapOn(ButtonWithText("Resume"));
    EXPECT_EQ(Game().GetCurrentState(), State::PLAY);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 0.5f);
    // The menu's texts fade out with its sheet, then the whole menu goes.
    touch->Idle(10);
    const float fading = TextAlpha("PAUSED");
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    touch->Idle(25);
    for (const char* gone : {"PAUSED", "High Score: 0", "Colorblind", "Resume", "Exit"}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    EXPECT_TRUE(Live(PauseButton()));
    EXPECT_TRUE(Live(ScorePanel()));
    // A second pause builds a fresh menu, not one on top of leftovers.
    TapOn(PauseButton());
    const auto texts = ShownTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "PAUSED"), 1);
}

TEST_F(HudTest, TheGameOverTextsAppearWithTheirSheet) {
    Launch();
    Game().AddState(State::GAME_OVER);
    touch->Idle(1);
    EXPECT_LT(TextAlpha("GAME OVER"), 0.5f);
    touch->Idle(15);
    EXPECT_GT(TextAlpha("GAME OVER"), 0.5f);
    EXPECT_LT(TextAlpha("GAME OVER"), 1.0f);
    touch->Idle(20);
    EXPECT_FLOAT_EQ(TextAlpha("GAME OVER"), 1.0f);
}

// The game-over sheet's words are named by the scene's first frame, hidden, at the size the sheet
// draws them, so a window makes them with the scene and the frame the game ends on makes none.
TEST_F(HudTest, TheScenesFirstFrameNamesTheGameOverWordsAtTheSizeTheSheetDrawsThem) {
    Launch(Const::MAX_SCORE);
    const auto find = [](const std::vector<TextureRequest>& requests, const std::string& text) {
        for (const TextureRequest& r : requests) {
            if (r.kind == TextureRequest::Kind::Text && TextCache::Get(r.asset).text == text) {
                return std::optional<TextureRequest>(r);
            }
        }
        return std::optional<TextureRequest>();
    };
    const auto drawn = [](const DrawList& list) {
        std::vector<TextureRequest> out;
        for (const DrawBatch& b : list.batches) {
            out.push_back(b.texture);
        }
        return out;
    };
    RenderSystem::NameAheadNextFrame();
    DrawList first;
    RenderSystem::BuildFrame(first);
    Game().Score = Const::MAX_SCORE;  // the widest lines the sheet can show
    Game().AddState(State::GAME_OVER);
    touch->Idle(40);
    DrawList over;
    RenderSystem::BuildFrame(over);
    for (const char* text :
         {"GAME OVER", "No More Valid Moves.", "Your Soul Now Belongs To Ozrith."}) {
        EXPECT_FALSE(find(drawn(first), text)) << text << " is not drawn before the game ends";
        const auto named = find(first.offScreen, text);
        const auto shown = find(drawn(over), text);
        ASSERT_TRUE(named) << text;
        ASSERT_TRUE(shown) << text;
        EXPECT_TRUE(Covers(*named, *shown)) << text;
    }
    // The score's two lines cannot be made before the game ends, but each fits in a spare the
    // first frame names: the same font at the same pixel size, as large or larger.
    std::set<std::string> scoreLines;
    for (const TextureRequest& shown : drawn(over)) {
        const TextLine& line = TextCache::Get(shown.asset);
        if (shown.kind != TextureRequest::Kind::Text ||
            (!line.text.starts_with("Score: ") && !line.text.starts_with("High Score: "))) {
            continue;
        }
        scoreLines.insert(line.text);
        EXPECT_TRUE(std::any_of(first.spares.begin(), first.spares.end(), [&](auto& spare) {
            const TextLine& largest = TextCache::Get(spare.asset);
            return largest.font == line.font && largest.pixelSize == line.pixelSize &&
                   spare.width >= shown.width && spare.height >= shown.height;
        })) << line.text;
    }
    EXPECT_EQ(scoreLines.size(), 2u) << "the score and the best";
    DrawList next;
    RenderSystem::BuildFrame(next);
    EXPECT_FALSE(find(next.offScreen, "GAME OVER")) << "named once, by the first frame";
}

// The scene's first frame names, for each of the popup's labels, a spare that every line the
// label shows fits in: the same font at the same pixel size, as large or larger, on every frame
// of the popup's pop. Once the popup has left, its words are asked for no more.
TEST_F(HudTest, EveryLineOfThePopupFitsInASpareNamedByTheScenesFirstFrame) {
    const std::set<std::string> popupWords{"Same Value",    "Same Color",    "Double Clear",
                                           "Double Points", "Triple Points", "+1 Reroll"};
    for (const SpecialMoves move :
         {SpecialMoves::SAME_VALUE, SpecialMoves::SAME_COLOR, SpecialMoves::ROW_AND_COLUMN}) {
        Launch();
        RenderSystem::NameAheadNextFrame();
        DrawList first;
        RenderSystem::BuildFrame(first);
        EXPECT_EQ(first.spares.size(), 4u)
            << "the popup's title and message, the game-over sheet's score and verdict";
        const auto fits = [&](const TextureRequest& shown) {
            const TextLine& line = TextCache::Get(shown.asset);
            return std::any_of(first.spares.begin(), first.spares.end(), [&](auto& spare) {
                const TextLine& largest = TextCache::Get(spare.asset);
                return largest.font == line.font && largest.pixelSize == line.pixelSize &&
                       spare.width >= shown.width && spare.height >= shown.height;
            });
        };
        Clear(move);
        int lines = 0;
        while (Game().GetCurrentState() == State::WAIT_FOR_POPUP) {
            touch->Idle(1);
            DrawList frame;
            RenderSystem::BuildFrame(frame);
            for (const DrawBatch& b : frame.batches) {
                const std::string& text = TextCache::Get(b.texture.asset).text;
                if (b.texture.kind == TextureRequest::Kind::Text && popupWords.contains(text)) {
                    ++lines;
                    EXPECT_TRUE(fits(b.texture)) << text;
                }
            }
        }
        EXPECT_GT(lines, 0);

        // Once it has left, its words go: nothing below the screen asks for them.
        for (int i = 0; i < 600 && Popup()->IsMoving; ++i) {
            touch->Idle(1);
        }
        DrawList gone;
        RenderSystem::BuildFrame(gone);
        const auto popupLine = [&](const TextureRequest& r) {
            return r.kind == TextureRequest::Kind::Text &&
                   popupWords.contains(TextCache::Get(r.asset).text);
        };
        for (const DrawBatch& b : gone.batches) {
            EXPECT_FALSE(popupLine(b.texture));
        }
        for (const TextureRequest& r : gone.offScreen) {
            EXPECT_FALSE(popupLine(r));
        }
    }
}

TEST_F(HudTest, ExitFromThePauseMenuAbandonsTheStoredGame) {
    Launch();
    Game().Score = 12;
    SessionManager::Instance->WriteSession(12, 2, {}, {});
    ASSERT_TRUE(std::filesystem::exists(SessionManager::GetSessionDataPath()));
    TapOn(PauseButton());
    touch->Idle(70);
    TapOn(ButtonWithText("Exit"));
    EXPECT_FALSE(std::filesystem::exists(SessionManager::GetSessionDataPath()));
    const auto exits = Events("recordGameExit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["params"]["userScore"], 12);
    EXPECT_EQ(Pushes("LOAD_SCENE"), 1);
}

TEST_F(HudTest, GameOverComparesWithTheBestScoreAsItWasBeforeSubmitting) {
    struct Case {
        int highScore;
        int score;
        bool signedIn;
        const char* verdict;
    };
    const Case cases[] = {
        {40, 40, true, "High Score: 40"},
        {40, 41, false, "New High Score!"},
        {0, 0, true, "High Score: 0"},
    };
    for (const Case& c : cases) {
        Launch(c.highScore, c.signedIn);
        Game().Score = c.score;
        SessionManager::Instance->WriteSession(c.score + 1, 2, {}, {});
        Game().AddState(State::GAME_OVER);
        EXPECT_TRUE(Shows("GAME OVER"));
        EXPECT_TRUE(Shows("No More Valid Moves.\n\nYour Soul Now Belongs To Ozrith."));
        EXPECT_TRUE(Shows("Score: " + std::to_string(c.score)));
        EXPECT_TRUE(Shows(c.verdict)) << c.verdict;
        EXPECT_EQ(Shows("New High Score!"), c.score > c.highScore);
        EXPECT_NE(Scene::FindObjectOfType<Flourish>(), nullptr);
        EXPECT_FALSE(Live(PauseButton()));
        EXPECT_FALSE(Live(ScorePanel()));
        EXPECT_EQ(SaveManager::Instance->Data.HighScore, std::max(c.highScore, c.score));
        // Ended as the screen appears, so closing the app here starts a new game next time.
        EXPECT_FALSE(std::filesystem::exists(SessionManager::GetSessionDataPath()));

        touch->Idle(70);
        const float h = Util::GetScreenHeightInUnits() / 2;
        const float leaderboardY = ButtonWithText("Leaderboard")->GetTransform().Position().y;
        EXPECT_NEAR(leaderboardY, c.signedIn ? -h + 3.75f : -h + 3.75f - 5, 1e-4f);
        EXPECT_NEAR(ButtonWithText("Try Again")->GetTransform().Position().y, -h + 2.5f, 1e-4f);
    }
}

// The game-over screen waits hidden from the scene's start, so the frame the game ends on and
// the one after make no object; its buttons answer from the sheet's first frames.
TEST_F(HudTest, TheGameEndingOnlyShowsTheSheetBuiltWithTheScene) {
    for (const char* leave : {"Try Again", "Exit"}) {
        Launch(30);
        for (const char* hidden : {"GAME OVER", "Try Again", "Exit"}) {
            EXPECT_FALSE(Shows(hidden)) << hidden;
        }
        const size_t objects = Scene::Objects().size();
        Game().Score = 31;
        Game().AddState(State::GAME_OVER);
        EXPECT_EQ(Scene::Objects().size(), objects);
        EXPECT_TRUE(Shows("Score: 31"));
        EXPECT_TRUE(Shows("New High Score!"));
        touch->Idle(1);
        EXPECT_EQ(Scene::Objects().size(), objects);
        // Tapped as soon as it has risen onto the screen.
        GameObject* button = ButtonWithText(leave);
        ASSERT_NE(button, nullptr) << leave;
        const float bottom = -Util::GetScreenHeightInUnits() / 2;
        for (int i = 0; i < 60 && button->GetTransform().Position().y < bottom + 0.5f; ++i) {
            touch->Idle(1);
        }
        TapOn(button);
        EXPECT_EQ(Pushes("LOAD_SCENE"), 1) << leave;
    }
}

TEST_F(HudTest, TryAgainTappedTwiceLoadsTheSceneOnce) {
    Launch();
    Game().Score = 7;
    Game().AddState(State::GAME_OVER);
    touch->Idle(70);
    GameObject* tryAgain = ButtonWithText("Try Again");
    TapOn(tryAgain);
    TapOn(tryAgain);  // the curtain is still closing
    EXPECT_EQ(Events("recordGameRestart").size(), 1u);
    EXPECT_EQ(Pushes("LOAD_SCENE"), 1);
    // Exit on the same screen is just as late now.
    TapOn(ButtonWithText("Exit"));
    EXPECT_TRUE(Events("recordGameExit").empty());
    EXPECT_EQ(Pushes("LOAD_SCENE"), 1);
}

}  // namespace
