// The real title scene, headless: the launch decision, its buttons, the options overlay and the
// backdrop, driven through the same script driver as the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/Probe.h"
#include "app/Script.h"
#include "game/Const.h"
#include "game/Daily.h"
#include "game/GameManager.h"
#include "game/GameSeed.h"
#include "game/Rules.h"
#include "persistence/SaveCodec.h"
#include "persistence/SessionData.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Assets.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/services/desktop/LocalLeaderboard.h"
#include "platform/storage/Storage.h"
#include "presentation/ColorUtil.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/Scenes.h"
#include "scenes/UiTemplates.h"
#include "support/FixedBoard.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"
#include "ui/DiceBackground.h"
#include "ui/Overlay.h"
#include "ui/TitleManager.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UILeaderboard.h"

using nlohmann::json;

namespace {

// A test calls Launch() itself, so it can first put files in the data folder or set the time.
// Launching again in the same test acts like a second start of the program over the same folder,
// with the same trace still recording.
class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
        platform::Storage::SetDataPath(dir.Path());
    }
    void TearDown() override {
        // The driver and engine go before the services are reset, so neither is still alive when
        // its services are taken away.
        Close();
        platform::Services::Reset();
    }

    void Launch(bool signIn = true) {
        // A running engine must be gone before new services are installed and another engine is
        // built.
        Close();
        platform::Services::Install(
            platform::MakeDesktopServices({.dataFolder = dir.Path(), .signIn = signIn}));
        // A fixed seed makes the random choices repeat from one launch to the next.
        platform::Random::Seed(1);
        engine = std::make_unique<platform::Engine>(platform::EngineConfig{.audio = &audio});
        Scenes::RegisterAll();
        engine->Start(static_cast<int>(Enums::Scene::TITLE));
        driver = std::make_unique<app::Driver>(*engine, [](const std::string&) {});
    }
    void Close() {
        // The driver was built on a reference to the engine, so it goes first. With nothing
        // launched, both resets do nothing.
        driver.reset();
        engine.reset();
    }
    void Run(const std::string& script) {
        const app::ParsedScript parsed = app::ParseScript(script);
        // A failed ASSERT leaves only this function. The test is marked as failed but its next
        // lines still run, so a broken script can be followed by further failures.
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const app::DriverResult result = driver->Run(parsed);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }
    // Stepped by hand: a script run starts by clearing the keys of the frame before.
    void PressEscape() {
        platform::Input::KeyDown(platform::Key::ESCAPE);
        engine->Frame(app::Driver::FRAME_TIME);
        // This drops the key press once the frame has seen it, so that it is not taken for a new
        // press later.
        platform::Input::BeginFrame();
    }
    static json Dump() { return app::Probe::Dump(); }
    static std::vector<std::string> ButtonTexts() {
        std::vector<std::string> out;
        // The dump is kept in a variable because the loop refers into it; looping over a part of a
        // temporary would leave the references dangling.
        const json dump = Dump();
        for (const json& b : dump["buttons"]) {
            out.push_back(b["text"]);
        }
        return out;
    }
    // How often the game scene has been loaded since the trace began.
    int GameLoads() const {
        int loads = 0;
        for (const json& l : trace.Of("scene")) {
            // The comparison counts as 1 for a load of the game scene and 0 for any other scene.
            loads += l["load"] == static_cast<int>(Enums::Scene::GAME);
        }
        return loads;
    }
    std::vector<std::string> MusicTracks() const {
        std::vector<std::string> out;
        for (const json& l : trace.Of("music")) {
            out.push_back(l["track"]);
        }
        return out;
    }
    SaveData StoredSettings() const {
        // This reads the file on disk and not the live settings, so it proves that something was
        // really saved. A missing file is reported as a failure; bytes that cannot be decoded give
        // default settings without one.
        const auto bytes = platform::Storage::ReadFile(dir.File("save.dat"));
        EXPECT_TRUE(bytes.has_value());
        if (!bytes) {
            return {};
        }
        return DecodeSaveData(*bytes).Value.value_or(SaveData{});
    }

    // The order matters: members are destroyed from the last to the first, so the driver goes
    // before the engine, and the engine before the audio backend whose address it was given and
    // the folder it writes to.
    testsupport::TempDir dir;
    testsupport::TraceRecorder trace;
    platform::RecordingAudioBackend audio;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<app::Driver> driver;
};

TEST_F(TitleTest, AFreshFolderShowsTheTitleAndAStoredGameSkipsItWithoutTitleMusic) {
    Launch();
    Run("frames 2");
    EXPECT_EQ(Dump()["scene"], "TITLE");
    EXPECT_EQ(MusicTracks(), std::vector<std::string>{"Title Music"});

    // With a game in the data folder the next launch goes straight back to it.
    Close();
    SessionData stored;
    stored.Score = 12;
    stored.Rerolls = 2;
    stored.State = Rules::EmptyRecord();
    // The first cell keeps its own key and becomes filled with a red 4. The key is read from the
    // empty record before the cell is overwritten.
    stored.State[0] = {stored.State[0].Key, true, Enums::DiceColor::RED, 4};
    stored.Unplaced = {{1, Enums::DiceColor::BLUE, 3}, {2, Enums::DiceColor::GREEN, 5}};
    ASSERT_TRUE(platform::Storage::ReplaceFile(dir.File("session.dat"), EncodeSessionData(stored)));
    // The first launch has already recorded "Title Music". Emptying the trace makes the checks
    // below speak of the second launch alone.
    trace.lines.clear();
    Launch();
    Run("until PLAY");
    const json dump = Dump();
    EXPECT_EQ(dump["scene"], "GAME");
    EXPECT_EQ(dump["score"], 12);
    EXPECT_EQ(MusicTracks(), std::vector<std::string>{"Game Music"});
    EXPECT_EQ(GameLoads(), 1);
}

// The daily game is the day's dice for everyone: the game after it is the player's own again.
TEST_F(TitleTest, TheDailyGamePlaysTodaysSeedAndOnlyOnce) {
    // Taking off the remainder gives a midnight, 1,799,971,200, the start of day 20833, and half a
    // day more gives 1,800,014,400. Noon is as far as possible from a change of day, so the frames
    // played cannot cross one.
    const int64_t noon = 1'800'000'000 - 1'800'000'000 % 86400 + 43200;
    platform::Time::SetUtcSecondsForTests(noon);
    // A seed set earlier in the same process would otherwise carry over into this test.
    GameSeed::Set(std::nullopt);
    Launch();
    Run("frames 2\ntap button:Daily Game\nuntil PLAY");
    ASSERT_NE(GameManager::Instance, nullptr);
    EXPECT_EQ(GameManager::Instance->GameRecord.Seed, Daily::Seed(Daily::DayNumber(noon)));
    EXPECT_NE(GameSeed::Next(), Daily::Seed(Daily::DayNumber(noon)));
    platform::Time::SetUtcSecondsForTests(0);
}

TEST_F(TitleTest, TheLeaderboardButtonShowsOnlyOnceSignedIn) {
    struct Case {
        bool signIn;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases{
        {false, {"options", "Play", "How To Play", "Daily Game"}},
        {true, {"leaderboard", "options", "Play", "How To Play", "Daily Game"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signIn ? "signed in" : "not signed in");
        Launch(c.signIn);
        // The sign-in answers a frame after the title has set up: the button must appear
        // then, not only on the next visit to the title.
        Run("frames 1");
        // Both cases are held against the list without the leaderboard here: after one frame even
        // the signed-in player must not have the button yet. Two frames later each case has its
        // own list.
        EXPECT_EQ(ButtonTexts(), cases[0].buttons);
        Run("frames 2");
        EXPECT_EQ(ButtonTexts(), c.buttons);
    }
}

// The opacity of the face of the shown button labelled `text`.
float FaceAlpha(const std::string& text) {
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const auto* label = o->GetComponentInChildren<platform::TextRenderer>();
        if (o->GetComponent<UIButton>() != nullptr && o->ActiveInHierarchy() && label != nullptr &&
            label->Text() == text) {
            return o->FindChild("Top")->GetComponent<platform::SpriteRenderer>()->GetColor().a;
        }
    }
    ADD_FAILURE() << "no button " << text;
    // The minus one lies outside the range of opacities, so the caller's comparison fails as well.
    // A function that returns a value cannot use ASSERT, hence the recorded failure.
    return -1.0f;
}

TEST_F(TitleTest, TheOptionsOverlayGreysTheTitleButtonsOutUntilBackOrEscape) {
    Launch();
    Run("frames 2");
    // Both ways of closing run in one launch, so the second round also shows that the options can
    // be opened again after being closed.
    for (const char* close : {"tap button:Back", "escape"}) {
        SCOPED_TRACE(close);
        Run("tap button:options\nframes 30");
        ASSERT_TRUE(TitleManager::Instance->OptionsOpen());
        const json open = Dump();
        for (const json& b : open["buttons"]) {
            if (b["text"] != "Back") {
                EXPECT_TRUE(b["disabled"]) << b["text"];
                EXPECT_FALSE(b["touch"]) << b["text"];
            }
        }
        // Only the sheet's own Back stands below it: the big buttons have faded away.
        for (const char* text : {"Play", "How To Play", "Daily Game"}) {
            EXPECT_NEAR(FaceAlpha(text), 0.0f, 0.05f) << text;
        }
        // The overlay stands over "Play": a tap where it lies must not start a game.
        Run("tap button:Play\nframes 5");
        EXPECT_EQ(GameLoads(), 0);

        // Escape has to go through PressEscape(), so the word serves only as the trace label and
        // as the choice between the two branches.
        if (std::string(close) == "escape") {
            PressEscape();
        } else {
            Run(close);
        }
        Run("frames 31");
        EXPECT_FALSE(TitleManager::Instance->OptionsOpen());
        EXPECT_FLOAT_EQ(FaceAlpha("Play"), 1.0f);
        // "Back" must be gone from the list, and the title's five buttons must be there in their
        // usual order.
        EXPECT_EQ(ButtonTexts(), (std::vector<std::string>{"leaderboard", "options", "Play",
                                                           "How To Play", "Daily Game"}));
        const json closed = Dump();
        for (const json& b : closed["buttons"]) {
            EXPECT_FALSE(b["disabled"]) << b["text"];
            EXPECT_TRUE(b["touch"]) << b["text"];
        }
    }
}

// The world height of the shown text that starts with `text`; NaN when there is none.
float TextY(const std::string& text) {
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const auto* t = o->GetComponent<platform::TextRenderer>();
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix: "Carved by" finds a longer line that begins so.
        if (t != nullptr && o->ActiveInHierarchy() && t->Text().rfind(text, 0) == 0) {
            return o->GetTransform().Position().y;
        }
    }
    // Comparisons with NaN are false, so a missing text fails the caller's EXPECT_LT or EXPECT_GT
    // by itself.
    return std::nanf("");
}

float SheetAlpha() {
    // The scene must hold an Overlay when this is called, because the result is used without a
    // check.
    const auto* overlay = platform::Scene::FindObjectOfType<Overlay>();
    return overlay->GetGameObject().GetComponent<platform::SpriteRenderer>()->GetColor().a;
}

json Button(const std::string& text) {
    const json dump = app::Probe::Dump();
    for (const json& b : dump["buttons"]) {
        if (b["text"] == text) {
            return b;
        }
    }
    // With no such button the result is a null value; reading its "y" as a number then throws,
    // which fails the test.
    return json();
}

TEST_F(TitleTest, TheOptionsLowerTheMusicDimTheTitleAndRaiseARedBack) {
    Launch();
    Run("frames 2");
    const float h = Util::GetScreenHeightInUnits() / 2.0f;
    EXPECT_FLOAT_EQ(platform::Audio::MusicVolume(), Const::MUSIC_VOL);

    Run("tap button:options");
    // The volume has changed as soon as the tap is done, with no wait for the sheet to darken.
    EXPECT_FLOAT_EQ(platform::Audio::MusicVolume(), Const::MUSIC_VOL_MENU);
    // Credit and best score head the sheet, the credit first, both below the corner buttons.
    EXPECT_LT(TextY("Carved by"), Button("options")["y"].get<float>() - 1.0f);
    EXPECT_GT(TextY("Carved by"), TextY("High Score: 0"));
    EXPECT_GT(TextY("High Score: 0"), 1.8f);
    // The sheet darkens over half a second; "Back" rises from below over a whole one.
    Run("frames 28");
    // The checks before and after these three frames bracket the fade's length: not finished at
    // the first, exactly on 0.85 at the second.
    EXPECT_LT(SheetAlpha(), 0.85f);
    Run("frames 3");
    EXPECT_FLOAT_EQ(SheetAlpha(), 0.85f);
    // "Back" comes to rest 1.25 units above the screen's lower edge. Here the sheet is done but
    // the button must still be on its way, which shows that the two run for different times.
    EXPECT_GT(std::fabs(Button("Back")["y"].get<float>() - (-h + 1.25f)), 1e-3f);
    Run("frames 30");
    EXPECT_NEAR(Button("Back")["y"].get<float>(), -h + 1.25f, 1e-4f);
    const platform::GameObject* back = nullptr;
    for (platform::GameObject* o : platform::Scene::Objects()) {
        const auto* t = o->GetComponent<platform::TextRenderer>();
        // The label itself, not one of its outline's copies.
        if (t != nullptr && t->Text() == "Back" && o->GetComponent<UILabel>() != nullptr) {
            // The label hangs under its button, so the parent is the object whose "Top" face
            // carries the colour.
            back = o->Parent();
        }
    }
    ASSERT_NE(back, nullptr);
    const platform::Color red = Util::HexToColor("#F64F4F");
    const platform::Color top =
        back->FindChild("Top")->GetComponent<platform::SpriteRenderer>()->GetColor();
    EXPECT_NEAR(top.r, red.r, 1e-3f);
    EXPECT_NEAR(top.g, red.g, 1e-3f);
    EXPECT_NEAR(top.b, red.b, 1e-3f);

    Run("tap button:Back");
    EXPECT_FLOAT_EQ(platform::Audio::MusicVolume(), Const::MUSIC_VOL);
    Run("frames 28");
    // Closing is bracketed like opening: some darkness is left after 28 frames and none three
    // frames later, while the music was back at full volume at once.
    EXPECT_GT(SheetAlpha(), 0.0f);
    Run("frames 3");
    EXPECT_FLOAT_EQ(SheetAlpha(), 0.0f);
}

TEST_F(TitleTest, FlippedOptionsAreSavedAtOnceAndApplied) {
    Launch();
    Run("frames 2\ntap button:options\nframes 30");
    ASSERT_FALSE(platform::Audio::MusicMuted());

    Run("tap toggle:Music\nframes 1");
    EXPECT_TRUE(platform::Audio::MusicMuted());
    // The engine is still running, so the setting was written by the tap itself and not on
    // closing.
    EXPECT_TRUE(StoredSettings().MusicMuted);

    Run("tap toggle:Colorblind\nframes 1");
    EXPECT_TRUE(StoredSettings().Colorblind);
    Run("tap button:Back\nframes 30\ntap button:Play\nuntil PLAY");
    // The game scene is loaded after the flip and must come up with the stored palette.
    EXPECT_EQ(Dump()["palette"], std::string(Enums::Name(Enums::Palette::COLORBLIND)));
}

TEST_F(TitleTest, PlayTappedTwiceLoadsTheGameOnce) {
    Launch();
    // The second tap comes before the wait for PLAY, when the first has already asked for the
    // game. The 30 frames at the end give a second load time to show up in the trace.
    Run("frames 2\ntap button:Play\ntap button:Play\nuntil PLAY\nframes 30");
    EXPECT_EQ(GameLoads(), 1);
}

// The texts of the leaderboard's rows, top to bottom.
std::vector<std::string> LeaderboardTexts() {
    std::vector<std::string> out;
    // A screen that is not there, or one without its rows, gives an empty list and no failure.
    if (const platform::GameObject* screen = platform::Scene::Find("Leaderboard Screen")) {
        if (const platform::GameObject* rows = screen->FindChild("Rows")) {
            for (const auto* text : rows->GetComponentsInChildren<platform::TextRenderer>()) {
                out.push_back(text->Text());
            }
        }
    }
    return out;
}

TEST_F(TitleTest, TheLeaderboardListsItsScoresOrSaysWhatToDoAndTakesEveryTouchUntilBack) {
    struct Case {
        std::vector<int> scores;
        std::vector<std::string> shown;
    };
    // Scores 40 and 75 come back ranked, 75 as number 1. A filled place has three texts, rank,
    // score and date, and an empty one has its rank and a dash. The list follows the objects'
    // order, in which places 3 to 10 come before 1 and 2.
    const Case cases[] = {
        {{40, 75},
         {"3.", "-",  "4.", "-",   "5.", "-",  "6.", "-",           "7.", "-",  "8.",
          "-",  "9.", "-",  "10.", "-",  "1.", "75", "24 Dec 2026", "2.", "40", "24 Dec 2026"}},
        {{}, {"No scores yet.\nFinish a game and your\nscore is the first here."}},
    };
    for (const Case& c : cases) {
        // The engine is closed before the files are removed, so it cannot write them again
        // afterwards.
        Close();
        std::filesystem::remove(dir.File("leaderboard.dat"));
        // The first case ends inside a game. If its session stayed, the next launch would skip the
        // title, and there would be no leaderboard button to tap.
        std::filesystem::remove(dir.File("session.dat"));
        for (const int score : c.scores) {
            // Each score goes through a fresh object, so the file alone carries the first score
            // over to the second.
            platform::LocalLeaderboard(dir.File("leaderboard.dat"))
                .Submit(score, "2026-12-24T18:03:00Z");
        }
        Launch();
        // The trace runs on over both cases, so loads are compared with the count at this launch
        // and not with zero.
        const int loads = GameLoads();
        Run("frames 2\ntap button:leaderboard\nframes 20");
        ASSERT_TRUE(UILeaderboard::IsOpen());
        EXPECT_EQ(LeaderboardTexts(), c.shown);
        // The title's buttons lie under the sheet: a tap on them reaches nothing.
        Run("tap button:Play\nframes 30");
        EXPECT_EQ(GameLoads(), loads);
        EXPECT_TRUE(UILeaderboard::IsOpen());
        Run("tap button:Back\nframes 30");
        EXPECT_FALSE(UILeaderboard::IsOpen());
        EXPECT_EQ(platform::Scene::Find("Leaderboard Screen"), nullptr);
        Run("tap button:Play\nuntil PLAY");
        EXPECT_EQ(GameLoads(), loads + 1);
    }
}

using testsupport::FixedBoard;

TEST_F(TitleTest, ASecondBoardIsATabAndARowsActionIsAButtonAtItsEnd) {
    Launch();
    Run("frames 2");
    // The row's action holds a reference to this counter, so it must not be called after the test
    // has ended.
    int watched = 0;
    std::vector<std::unique_ptr<LeaderboardBoard>> boards;
    boards.push_back(std::make_unique<FixedBoard>(
        "Best Scores",
        std::vector<LeaderboardRow>{{.rank = 1, .score = 90, .date = "2026-12-20"}}));
    boards.push_back(std::make_unique<FixedBoard>(
        "Today", std::vector<LeaderboardRow>{{.rank = 7,
                                              .score = 31,
                                              .date = "2026-12-26",
                                              .isPlayer = true,
                                              .actionText = "Watch",
                                              .action = [&] { ++watched; }}}));
    // The boards are handed over here, and the local vector must not be used after the move.
    UILeaderboard::Open(Templates::LeaderboardScreen, std::move(boards));
    Run("frames 20");
    ASSERT_TRUE(UILeaderboard::IsOpen());
    const auto has = [](const std::string& text) {
        const auto texts = LeaderboardTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("90"));
    // The first board is selected on opening, and only the selected board's rows are there to be
    // found.
    EXPECT_FALSE(has("31"));
    Run("tap button:Today\nframes 2");
    // The number is the board's place in the list handed to Open(), so "Today" is 1.
    EXPECT_EQ(UILeaderboard::Instance->Selected(), 1u);
    EXPECT_TRUE(has("31"));
    EXPECT_TRUE(has("26 Dec 2026"));
    EXPECT_FALSE(has("90"));
    Run("tap button:Watch\nframes 2");
    // The tap must run the row's action exactly once.
    EXPECT_EQ(watched, 1);
    Run("tap button:Best Scores\nframes 2");
    EXPECT_TRUE(has("90"));
}

TEST_F(TitleTest, EscapePausesAndResumesAGameAndClosesTheLeaderboardList) {
    Launch();
    Run("frames 2\ntap button:leaderboard\nframes 2");
    ASSERT_TRUE(UILeaderboard::IsOpen());
    PressEscape();
    Run("frames 30");
    EXPECT_FALSE(UILeaderboard::IsOpen());
    // Escape closed only the list; the title itself stays.
    EXPECT_EQ(Dump()["scene"], "TITLE");

    Run("tap button:Play\nuntil PLAY");
    PressEscape();
    // The dump lists the state stack from its top.
    EXPECT_EQ(Dump()["states"][0], "PAUSED");
    // The pause menu gets time to settle before Escape is pressed again to resume.
    Run("frames 60");
    PressEscape();
    Run("frames 31");  // the menu fades out with its sheet
    const json resumed = Dump();
    EXPECT_EQ(resumed["states"][0], "PLAY");
    EXPECT_EQ(std::count(resumed["labels"].begin(), resumed["labels"].end(), "PAUSED"), 0);
}

TEST_F(TitleTest, TheBackdropKeepsItsPhaseAcrossAReturnToTheTitle) {
    // How far the drift runs ahead of the program's clock (within one cycle); a backdrop that
    // restarted its cycle on each visit would show a different lead the second time.
    const auto leadOverTheClock = []() -> float {
        const auto* backdrop = platform::Scene::FindObjectOfType<DiceBackground>();
        EXPECT_NE(backdrop, nullptr);
        if (backdrop == nullptr) {
            return 0.0f;
        }
        // This is the share of the cycle gone by. At a quarter of it the backdrop must stand a
        // quarter of the scale to the right and as far down.
        const float k = backdrop->MoveTime() / Const::DICE_BACKGROUND_TIME;
        const platform::Vec3 p = backdrop->GetTransform().LocalPosition();
        EXPECT_NEAR(p.x, Const::DICE_BACKGROUND_SCALE * k, 1e-3f);
        EXPECT_NEAR(p.y, -Const::DICE_BACKGROUND_SCALE * k, 1e-3f);
        const float clock =
            std::fmod(platform::Time::TimeSinceStart(), Const::DICE_BACKGROUND_TIME);
        float lead = backdrop->MoveTime() - clock;
        // The drift and the clock do not wrap in the same frame. If the drift has just wrapped to
        // 0.01 while the clock stands 0.01 short of the cycle's end, the difference is 0.02 minus
        // a whole cycle; adding the cycle back gives the true lead of 0.02.
        if (lead < -Const::DICE_BACKGROUND_TIME / 2.0f) {
            lead += Const::DICE_BACKGROUND_TIME;
        }
        return lead;
    };
    Launch();
    // Past one whole cycle, so the phase has wrapped at least once.
    Run("frames 800");
    const float first = leadOverTheClock();
    // The backdrop's first frame is counted once by the clock and once by its own step.
    EXPECT_NEAR(first, app::Driver::FRAME_TIME, 1e-3f);

    // The way back leads through a game, its pause menu and "Exit", so the title scene is loaded a
    // second time while the program's clock runs on.
    Run("tap button:Play\nuntil PLAY\ntap button:pause\nuntil PAUSED\nframes 60\n"
        "tap button:Exit\nframes 90");
    ASSERT_EQ(Dump()["scene"], "TITLE");
    // The lead must match the first visit's, so the phase was carried on and not started again.
    EXPECT_NEAR(leadOverTheClock(), first, 1e-3f);
}

}  // namespace
