// The sound cues and music starts over the recording backend, run by the engine's real frame so
// fades advance as in the game, and the haptic presets against the player's setting.
#include "services/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "persistence/SaveManager.h"
#include "platform/Engine.h"
#include "platform/core/Random.h"
#include "platform/scene/Scene.h"
#include "platform/services/Services.h"
#include "platform/storage/Storage.h"
#include "scenes/SoundTemplates.h"
#include "services/HapticsManager.h"
#include "support/CleanEngine.h"
#include "support/TempDir.h"
#include "support/TraceRecorder.h"

using namespace platform;

namespace {

// At this step 60 frames make one second, so the 70-frame waits below run about 1.17 seconds, past
// the end of a one-second fade.
constexpr float FRAME = 1.0f / 60.0f;
// A one-shot reaches the backend at its source volume times the sound volume, so expected levels
// are multiplied by this.
constexpr float SOUND = Audio::INITIAL_SOUND_VOLUME;
// Scene indices the game never uses, so the real scenes stay registered as they are.
constexpr int RESTART_SCENE = 41;
constexpr int HAPTICS_SCENE = 42;

// The game scene's start-up as far as music goes.
class GameMusicStarter final : public Component {
public:
    // The volume is set before the track starts. At 0.5 the game track settles at 0.4, since it
    // plays at 0.8 of the music volume.
    void Start() override {
        Audio::SetMusicVolume(0.5f);
        SoundManager::Instance->PlayGameMusic();
    }
};

// Owns an engine wired to the recording backend and one sound manager object. Tests call the cues
// directly, step frames for the fades, then read either the backend's call log or the trace lines.
class SoundManagerTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        // Must follow the base SetUp, which clears the scene and sets the audio backend to null;
        // run the other way round, it would undo the wiring and destroy the root object.
        engine = std::make_unique<Engine>(EngineConfig{.audio = &backend});
        root = Templates::SoundManagerObject(nullptr);
    }
    void TearDown() override {
        // The engine goes first, while the backend it was given and the global state it uses still
        // exist.
        engine.reset();
        CleanEngine::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(FRAME);
        }
    }
    // The name must be that of a child of the root holding an AudioSource, because both lookups
    // are dereferenced directly. Not usable once a test has destroyed the root.
    AudioSource& Source(const std::string& name) const {
        return *root->FindChild(name)->GetComponent<AudioSource>();
    }
    // Returns copies in the order they were recorded, so index 0 is the earliest matching call
    // since the log was last cleared.
    std::vector<RecordingAudioBackend::Call> Calls(const std::string& op) const {
        std::vector<RecordingAudioBackend::Call> out;
        for (const auto& c : backend.Calls()) {
            if (c.op == op) {
                out.push_back(c);
            }
        }
        return out;
    }
    // Finds the voice in the log of loop starts, so it has to be asked before ClearCalls wipes
    // that entry. Gives the first start of the clip, or 0 if none is logged.
    int VoiceOf(const std::string& clip) const {
        for (const auto& c : Calls("loop")) {
            if (c.clip == clip) {
                return c.voice;
            }
        }
        return 0;
    }
    // The game track settled at its in-play level.
    void StartGameMusic() {
        Audio::SetMusicVolume(0.5f);
        SoundManager::Instance->PlayGameMusic();
        Frames(70);
    }

    // Declared ahead of the engine, so it is destroyed after it; the engine config holds a plain
    // pointer to this object.
    RecordingAudioBackend backend;
    testsupport::TraceRecorder trace;
    std::unique_ptr<Engine> engine;
    GameObject* root = nullptr;
};

TEST_F(SoundManagerTest, PlainCuesPlayTheirClipAtTheSourceSettingsWithoutDrawing) {
    struct Case {
        void (SoundManager::*cue)();
        const char* source;
        const char* clip;
        // Differs from the 0.9 set on the source just for the game-over cue, which writes its own
        // 0.5 before playing.
        float sourceVolume;  // what the one-shot is heard at, before the sound volume
    };
    const Case cases[] = {
        {&SoundManager::PlayRoll, "Roll", "roll", 0.9f},
        {&SoundManager::PlayPopup, "Popup", "popup", 0.9f},
        {&SoundManager::PlayTick, "Tick", "tick", 0.9f},
        {&SoundManager::PlayGameOver, "GameOver", "gameover", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Values unlike a plain 1.0 show that the cue takes volume and pitch from the source
        // rather than from constants.
        Source(c.source).SetVolume(0.9f);
        Source(c.source).SetPitch(1.1f);
        Random::Seed(7);
        // A twin generator with the same seed. If the cue drew even one number, the shared
        // generator would be a step ahead and the next values would differ.
        RandomEngine untouched(7);
        backend.ClearCalls();
        trace.lines.clear();

        (SoundManager::Instance->*c.cue)();

        const auto once = Calls("once");
        ASSERT_EQ(once.size(), 1u);
        EXPECT_EQ(once[0].clip, c.clip);
        EXPECT_FLOAT_EQ(once[0].volume, c.sourceVolume * SOUND);
        EXPECT_FLOAT_EQ(once[0].pitch, 1.1f);
        EXPECT_EQ(Random::Value(), untouched.Value()) << "no random draw for this cue";
        // Comparing the whole list also proves there is exactly one sound line, and that it
        // carries the source's name ("Roll"), not the clip's ("roll").
        EXPECT_EQ(trace.Of("sound"),
                  (std::vector<nlohmann::json>{{{"trace", "sound"}, {"cue", c.source}}}));
    }
    EXPECT_FLOAT_EQ(Source("GameOver").Volume(), 0.5f) << "the game-over level stays written";
}

// The twin generator repeats the draws the cue should make, so swapping pitch and volume, or
// adding a draw, breaks the match. The volume is capped at full: a draw of 1.15 is heard as 1.0,
// while 0.9 stays 0.9.
TEST_F(SoundManagerTest, VariedCuesDrawPitchThenVolumeAndKeepThem) {
    struct Case {
        void (SoundManager::*cue)();
        const char* source;
        const char* clip;
    };
    const Case cases[] = {
        {&SoundManager::PlayPickup, "Pickup", "pickup"},
        {&SoundManager::PlayPlace, "Place", "place"},
        {&SoundManager::PlayShatter, "Shatter", "shatter"},
    };
    bool sawClampedVolume = false;
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.source) + " seed " + std::to_string(seed));
            Random::Seed(seed);
            RandomEngine expected(seed);
            // Kept as separate statements because the order matters: the first number from the
            // seed is the pitch, the second the volume.
            const float pitch = expected.Range(0.8f, 1.2f);
            const float drawn = expected.Range(0.8f, 1.2f);
            const float volume = std::min(drawn, 1.0f);
            sawClampedVolume = sawClampedVolume || drawn > 1.0f;
            backend.ClearCalls();

            (SoundManager::Instance->*c.cue)();

            const auto once = Calls("once");
            ASSERT_EQ(once.size(), 1u);
            EXPECT_EQ(once[0].clip, c.clip);
            EXPECT_FLOAT_EQ(once[0].pitch, pitch);
            EXPECT_FLOAT_EQ(once[0].volume, volume * SOUND);
            EXPECT_FLOAT_EQ(Source(c.source).Pitch(), pitch);
            EXPECT_FLOAT_EQ(Source(c.source).Volume(), volume);
        }
    }
    // Without such a seed the cap would never be exercised and the volume checks would pass even
    // if it were gone.
    EXPECT_TRUE(sawClampedVolume) << "the seeds should include a draw above full volume";
}

// Both cues share one source, and the second overwrites its pitch and volume. The first play must
// still keep the values it was started with, and must not be stopped to make room.
TEST_F(SoundManagerTest, TwoShattersInOneFrameOverlapWithTheirOwnDraws) {
    Random::Seed(99);
    RandomEngine expected(99);
    const float pitch1 = expected.Range(0.8f, 1.2f);
    const float volume1 = std::min(expected.Range(0.8f, 1.2f), 1.0f);
    const float pitch2 = expected.Range(0.8f, 1.2f);
    const float volume2 = std::min(expected.Range(0.8f, 1.2f), 1.0f);

    SoundManager::Instance->PlayShatter();
    SoundManager::Instance->PlayShatter();
    Frames(1);

    const auto once = Calls("once");
    ASSERT_EQ(once.size(), 2u);
    EXPECT_FLOAT_EQ(once[0].pitch, pitch1);
    EXPECT_FLOAT_EQ(once[0].volume, volume1 * SOUND);
    EXPECT_FLOAT_EQ(once[1].pitch, pitch2);
    EXPECT_FLOAT_EQ(once[1].volume, volume2 * SOUND);
    EXPECT_NE(once[0].pitch, once[1].pitch);
    EXPECT_TRUE(Calls("stop").empty());
}

TEST_F(SoundManagerTest, MutedSoundSkipsThePlayButStillWritesTheDraws) {
    SoundManager::Instance->PlayPickup();  // already sounding when the player mutes
    Audio::SetSoundMuted(true);
    // Seeded after the first pickup, so that cue's own two draws do not count and the twin lines
    // up with the muted one.
    Random::Seed(3);
    RandomEngine expected(3);
    const float pitch = expected.Range(0.8f, 1.2f);
    const float volume = std::min(expected.Range(0.8f, 1.2f), 1.0f);

    SoundManager::Instance->PlayPickup();

    EXPECT_EQ(Calls("once").size(), 1u) << "only the play from before muting";
    EXPECT_FLOAT_EQ(Source("Pickup").Pitch(), pitch);
    EXPECT_FLOAT_EQ(Source("Pickup").Volume(), volume);
    EXPECT_TRUE(Calls("stop").empty()) << "the earlier play is not cut off";

    // Muting does not shift the random sequence: the next draws follow on.
    Audio::SetSoundMuted(false);
    // The third number from seed 3. Had the muted cue skipped its two draws, the unmuted one would
    // use the first number instead.
    const float nextPitch = expected.Range(0.8f, 1.2f);
    SoundManager::Instance->PlayPickup();
    ASSERT_EQ(Calls("once").size(), 2u);
    EXPECT_FLOAT_EQ(Calls("once")[1].pitch, nextPitch);
}

// At music volume 0.5 the title track settles at 0.25 and the game track at 0.4; the fade moves
// both at once, one down to silence and one up.
TEST_F(SoundManagerTest, TitleToGameCrossFadesOverOneSecond) {
    Audio::SetMusicVolume(0.5f);
    SoundManager::Instance->PlayTitleMusic();
    Frames(70);
    const AudioSource& title = Source("Title Music");
    const AudioSource& game = Source("Game Music");
    const int titleVoice = VoiceOf("title_music");
    EXPECT_NEAR(backend.LoopVolume(titleVoice), 0.25f, 1e-5f);

    SoundManager::Instance->PlayGameMusic();
    // Read before a frame has run, so the loop must start within the play call itself, not at the
    // next update.
    const int gameVoice = VoiceOf("game_music");
    Frames(30);
    // After 30 frames, half a second, the title is at half of 0.25 and the game track at half of
    // 0.4. The 0.01 tolerance allows for a one-frame offset, which is at most 0.4 / 60, about
    // 0.007.
    EXPECT_NEAR(Audio::TrackVolume(title), 0.125f, 0.01f);
    EXPECT_NEAR(Audio::TrackVolume(game), 0.2f, 0.01f);
    EXPECT_TRUE(backend.LoopPlaying(titleVoice)) << "half way, both tracks sound";

    // Makes 61 frames in total, one past the full second, so the fade has surely ended and the
    // title loop has been stopped.
    Frames(31);
    EXPECT_FALSE(backend.LoopPlaying(titleVoice));
    EXPECT_NEAR(backend.LoopVolume(gameVoice), 0.4f, 1e-5f);
    // The trace gives the level a track is heading for, not the silent level its fade starts from.
    EXPECT_EQ(trace.Of("music"),
              (std::vector<nlohmann::json>{
                  {{"trace", "music"}, {"track", "Title Music"}, {"volume", 0.25}},
                  {{"trace", "music"}, {"track", "Game Music"}, {"volume", 0.4}}}));
}

TEST_F(SoundManagerTest, QuickReturnToTheTitleBringsTheFadingTrackBack) {
    Audio::SetMusicVolume(0.5f);
    SoundManager::Instance->PlayTitleMusic();
    Frames(70);
    SoundManager::Instance->PlayGameMusic();
    // A quarter of the way through the fade, so the title track is quieter but still sounding when
    // it is asked for again.
    Frames(15);

    SoundManager::Instance->PlayTitleMusic();
    Frames(70);

    EXPECT_TRUE(Audio::IsPlaying(Source("Title Music")));
    EXPECT_NEAR(Audio::TrackVolume(Source("Title Music")), 0.25f, 1e-5f);
    EXPECT_FALSE(Audio::IsPlaying(Source("Game Music")));
    // One start for each track; a third would mean the title had begun again from its opening.
    EXPECT_EQ(Calls("loop").size(), 2u) << "the title track was faded back, not started again";
}

TEST_F(SoundManagerTest, RestartKeepsTheGameTrackAndRestoresItsLevelAtOnce) {
    // Mirrors a reload of the game scene: it builds a second sound manager beside the surviving
    // one, then asks for the game music again.
    SceneManager::Register(RESTART_SCENE, "restart", [] {
        Templates::SoundManagerObject(nullptr);
        Scene::CreateGameObject("GameManager")->AddComponent<GameMusicStarter>();
    });
    SoundManager* kept = SoundManager::Instance;
    StartGameMusic();
    const int voice = VoiceOf("game_music");

    // Game over lowers the level; the restart loads the game scene again.
    Audio::SetMusicVolume(0.25f);
    Frames(1);
    // 0.8 of the lowered music volume 0.25.
    EXPECT_NEAR(backend.LoopVolume(voice), 0.2f, 1e-5f);
    // Clears the log so the checks below see just the reload. The voice number was fetched
    // beforehand, and the backend still reports the loop's volume after the clear.
    backend.ClearCalls();
    trace.lines.clear();
    SceneManager::LoadScene(RESTART_SCENE);
    Frames(2);

    EXPECT_EQ(SoundManager::Instance, kept) << "the reloaded copy removed itself";
    EXPECT_NEAR(backend.LoopVolume(voice), 0.4f, 1e-5f);
    EXPECT_TRUE(Calls("loop").empty());
    EXPECT_TRUE(Calls("stop").empty());
    // A fade would change the level step by step, giving a volume call in both frames.
    ASSERT_EQ(Calls("volume").size(), 1u) << "one jump, no fade";
    EXPECT_TRUE(trace.Of("music").empty()) << "no new start";
}

TEST_F(SoundManagerTest, MusicMuteSilencesAndRestoresAtOnce) {
    StartGameMusic();
    const int voice = VoiceOf("game_music");

    Audio::SetMusicMuted(true);
    Frames(1);
    EXPECT_EQ(backend.LoopVolume(voice), 0.0f);
    EXPECT_TRUE(backend.LoopPlaying(voice)) << "silenced, not stopped";

    Audio::SetMusicMuted(false);
    Frames(1);
    EXPECT_NEAR(backend.LoopVolume(voice), 0.4f, 1e-5f);
    EXPECT_EQ(Calls("loop").size(), 1u);
}

TEST_F(SoundManagerTest, MissingSourcesAreIgnored) {
    Scene::Destroy(root);
    // Lets the destruction finish, so the instance slot is free; otherwise the bare manager would
    // count as the duplicate and remove itself.
    Frames(1);
    SoundManager* bare = Scene::CreateGameObject("Bare")->AddComponent<SoundManager>();
    ASSERT_EQ(SoundManager::Instance, bare);

    bare->PlayTitleMusic();
    bare->PlayPickup();
    bare->PlayGameOver();
    Frames(1);
    // The log is not cleared in this test, so this also shows that building the normal manager in
    // SetUp makes no sound.
    EXPECT_TRUE(backend.Calls().empty());
}

// Counts initialisations and keeps the presets in call order, so a test can compare the whole
// sequence.
class FakeHaptics final : public HapticsBackend {
public:
    void Initialise() override { ++initialised; }
    void Play(HapticPreset preset) override { played.push_back(preset); }
    int initialised = 0;
    std::vector<HapticPreset> played;
};

class HapticsManagerTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Storage::SetDataPath(dir.Path());
        Services::Set set;
        // The test shares ownership with the installed set, so it can read the record while the
        // services use the same object.
        set.haptics = haptics;
        Services::Install(std::move(set));
    }
    void TearDown() override {
        // Scene objects are cleared while the services are still installed, then the services go.
        CleanEngine::TearDown();
        Services::Reset();
    }
    testsupport::TempDir dir;
    std::shared_ptr<FakeHaptics> haptics = std::make_shared<FakeHaptics>();
};

// Runs the five calls three times: with no settings store, with haptics off, and with them on
// again. No frame is stepped, so the manager must be reachable through Instance as soon as it is
// added.
TEST_F(HapticsManagerTest, EachPresetPlaysUnlessTheSettingForbidsIt) {
    Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
    struct Case {
        void (HapticsManager::*call)();
        HapticPreset preset;
    };
    const Case cases[] = {
        {&HapticsManager::Selection, HapticPreset::SELECTION},
        {&HapticsManager::Success, HapticPreset::SUCCESS},
        {&HapticsManager::Failure, HapticPreset::FAILURE},
        {&HapticsManager::HeavyImpact, HapticPreset::HEAVY_IMPACT},
        {&HapticsManager::SoftImpact, HapticPreset::SOFT_IMPACT},
    };
    // No settings store yet: nothing forbids them.
    for (const Case& c : cases) {
        (HapticsManager::Instance->*c.call)();
    }
    SaveManager* save = Scene::CreateGameObject("SaveManager")->AddComponent<SaveManager>();
    save->ToggleHaptics(false);
    // Created after the first round, so the emptiness check covers just the calls made while
    // haptics were off.
    testsupport::TraceRecorder trace;
    for (const Case& c : cases) {
        (HapticsManager::Instance->*c.call)();
    }
    EXPECT_TRUE(trace.Of("haptic").empty());
    // Read at every call: switching back on applies to the very next one.
    save->ToggleHaptics(true);
    for (const Case& c : cases) {
        (HapticsManager::Instance->*c.call)();
    }

    std::vector<HapticPreset> expected;
    // Two rounds, not three: the middle one must leave nothing, so 10 presets are expected from 15
    // calls.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            expected.push_back(c.preset);
        }
    }
    EXPECT_EQ(haptics->played, expected);
}

TEST_F(HapticsManagerTest, EachSceneInitialisesItsOwnManagerOnce) {
    SceneManager::Register(HAPTICS_SCENE, "haptics", [] {
        Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
    });
    Engine engine(EngineConfig{});
    engine.Start(HAPTICS_SCENE);
    HapticsManager* first = HapticsManager::Instance;
    ASSERT_NE(first, nullptr);
    // Checked before a frame is stepped, so starting the scene is enough to initialise the
    // backend.
    EXPECT_EQ(haptics->initialised, 1);
    Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
    engine.Frame(FRAME);
    EXPECT_EQ(HapticsManager::Instance, first) << "the second copy removed itself";
    // The duplicate must give way before it initialises, or the count would already be 2 here.
    EXPECT_EQ(haptics->initialised, 1);

    SceneManager::LoadScene(HAPTICS_SCENE);
    engine.Frame(FRAME);
    ASSERT_NE(HapticsManager::Instance, nullptr) << "the new scene's manager took over";
    // Unlike the sound manager, this one does not outlive its scene: the replacement initialises
    // the backend again, taking the count from 1 to 2.
    EXPECT_EQ(haptics->initialised, 2);
}

}  // namespace
