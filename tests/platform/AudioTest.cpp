// The audio layer's six operations, heard through the recording backend: one-shot loudness and
// muting, music fades between tracks, immediate re-aims after a fade, stopping, and tracks whose
// source goes away.
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"

namespace {

using platform::AudioSource;
using platform::GameObject;
using platform::RecordingAudioBackend;
using platform::Scene;
namespace Audio = platform::Audio;

// Seconds per step: ten steps make a one-second fade, and five land on its midpoint.
constexpr float FRAME = 0.1f;

// Tests read the backend's call log to learn what was asked of the sound device. GoogleTest builds
// a new fixture for each test, so each log starts empty.
class AudioTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Audio::SetBackend(&_backend);
    }
    // The clip name also names the object. The returned pointer is good only until that object is
    // destroyed.
    AudioSource* MakeSource(const std::string& clip, float volume = 1.0f, float pitch = 1.0f) {
        GameObject* o = Scene::CreateGameObject(clip);
        return o->AddComponent<AudioSource>(clip, volume, pitch);
    }
    void Advance(int frames) {
        for (int i = 0; i < frames; ++i) {
            Audio::Advance(FRAME);
        }
    }
    // Searches from the oldest call, so a clip started twice yields its first voice. Zero means
    // the clip never started a loop.
    int LoopVoice(const std::string& clip) const {
        for (const auto& c : _backend.Calls()) {
            if (c.op == "loop" && c.clip == clip) {
                return c.voice;
            }
        }
        return 0;
    }
    // Counts over the whole test so far, not since the last Advance.
    int CountOps(const std::string& op) const {
        int n = 0;
        for (const auto& c : _backend.Calls()) {
            n += c.op == op ? 1 : 0;
        }
        return n;
    }
    RecordingAudioBackend _backend;
};

TEST_F(AudioTest, OneShotPlaysAtSourceTimesScaleTimesSoundVolume) {
    AudioSource* pickup = MakeSource("pickup", 0.8f, 1.15f);
    Audio::PlayOneShot(*pickup);
    Audio::PlayOneShot(*pickup, 0.5f);
    ASSERT_EQ(_backend.Calls().size(), 2u) << "plays overlap, the second does not cut the first";
    EXPECT_EQ(_backend.Calls()[0].op, "once");
    EXPECT_FLOAT_EQ(_backend.Calls()[0].volume, 0.8f * Audio::INITIAL_SOUND_VOLUME);
    EXPECT_FLOAT_EQ(_backend.Calls()[0].pitch, 1.15f);
    // The source's 0.8 times the scale of 0.5 gives 0.4, before the sound volume is applied.
    EXPECT_FLOAT_EQ(_backend.Calls()[1].volume, 0.4f * Audio::INITIAL_SOUND_VOLUME);

    Audio::SetSoundMuted(true);
    Audio::PlayOneShot(*pickup);
    EXPECT_EQ(_backend.Calls().size(), 2u) << "a muted one-shot touches nothing";
}

TEST_F(AudioTest, SourceVolumeIsKeptInsideZeroToOne) {
    AudioSource* s = MakeSource("shatter");
    for (const auto& [set, kept] : {std::pair{1.2f, 1.0f}, {-0.1f, 0.0f}, {0.3f, 0.3f}}) {
        s->SetVolume(set);
        EXPECT_FLOAT_EQ(s->Volume(), kept);
    }
}

TEST_F(AudioTest, MusicFadesInOverItsFadeTime) {
    AudioSource* title = MakeSource("title");
    Audio::SetMusicVolume(0.5f);
    // The target is the scale of 0.5 times the music volume of 0.5, so 0.25. The fade is linear:
    // 0.125 after five frames and 0.25 after ten. Five more frames must not push it past the
    // target.
    Audio::PlayMusic(*title, 0.5f, 1.0f);
    const int voice = LoopVoice("title");
    ASSERT_NE(voice, 0);
    EXPECT_FLOAT_EQ(_backend.LoopVolume(voice), 0.0f) << "a silent track starts from 0";
    Advance(5);
    EXPECT_NEAR(_backend.LoopVolume(voice), 0.125f, 1e-5f);
    Advance(5);
    EXPECT_NEAR(_backend.LoopVolume(voice), 0.25f, 1e-5f);
    Advance(5);
    EXPECT_NEAR(Audio::TrackVolume(*title), 0.25f, 1e-5f) << "it rests at scale x music volume";
    EXPECT_TRUE(Audio::IsPlaying(*title));
}

TEST_F(AudioTest, NewTrackFadesTheOldOneOutAndStopsIt) {
    AudioSource* title = MakeSource("title");
    AudioSource* game = MakeSource("game");
    Audio::SetMusicVolume(0.5f);
    Audio::PlayMusic(*title, 0.5f, 1.0f);
    Advance(10);
    // StopAll has to come before PlayMusic, since it ends whatever is playing and would fade the
    // new track out as well.
    Audio::StopAll();
    Audio::PlayMusic(*game, 0.8f, 1.0f);
    // IsPlaying turns false as soon as a track is told to stop, while its voice is still heard
    // fading out.
    EXPECT_FALSE(Audio::IsPlaying(*title));
    EXPECT_TRUE(Audio::IsPlaying(*game));
    const int titleVoice = LoopVoice("title"), gameVoice = LoopVoice("game");
    Advance(5);
    EXPECT_NEAR(_backend.LoopVolume(titleVoice), 0.125f, 1e-5f);
    EXPECT_NEAR(_backend.LoopVolume(gameVoice), 0.2f, 1e-5f);
    // The old track falls from 0.25 by 0.025 a frame: 0.075 after seven frames and 0.025 after
    // nine. Frame eight lands on the stop level of 0.05 itself, where rounding could go either
    // way, so the checks stand on both sides of it.
    Advance(2);
    EXPECT_TRUE(_backend.LoopPlaying(titleVoice)) << "still above the stop level";
    Advance(2);
    EXPECT_FALSE(_backend.LoopPlaying(titleVoice)) << "cut once it is at or below 0.05";
    Advance(1);
    EXPECT_NEAR(_backend.LoopVolume(gameVoice), 0.4f, 1e-5f);
    EXPECT_EQ(CountOps("stop"), 1);
}

TEST_F(AudioTest, PlayingTheSameSourceAgainKeepsOneVoice) {
    AudioSource* game = MakeSource("game");
    Audio::SetMusicVolume(0.5f);
    Audio::PlayMusic(*game, 0.8f, 1.0f);
    // Three frames bring the track to about 0.12 of its 0.4. The two frames of fading out must
    // leave it above the stop level, or its voice would be cut and the restart would need a second
    // loop.
    Advance(3);
    Audio::StopAll();
    Advance(2);
    Audio::PlayMusic(*game, 0.8f, 1.0f);  // a restart while it fades out brings it back
    Advance(20);
    EXPECT_EQ(CountOps("loop"), 1);
    EXPECT_EQ(CountOps("stop"), 0);
    EXPECT_NEAR(Audio::TrackVolume(*game), 0.4f, 1e-5f);
}

TEST_F(AudioTest, MusicVolumeAndMuteApplyAtOnceAfterTheFade) {
    AudioSource* game = MakeSource("game");
    Audio::SetMusicVolume(0.5f);
    Audio::PlayMusic(*game, 0.8f, 1.0f);
    // Twelve frames outlast the ten-frame fade, so the track is at rest before the levels change.
    Advance(12);
    const int voice = LoopVoice("game");
    struct Step {
        const char* what;
        float musicVolume;
        bool muted;
        float heard;
    };
    // The pause screen halves the level, mute silences it and unmute restores it, each in the
    // very next frame and without a fade.
    const Step steps[] = {
        {"pause", 0.25f, false, 0.2f},  {"resume", 0.5f, false, 0.4f},
        {"mute", 0.5f, true, 0.0f},     {"volume while muted", 0.25f, true, 0.0f},
        {"unmute", 0.25f, false, 0.2f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Audio::SetMusicVolume(s.musicVolume);
        Audio::SetMusicMuted(s.muted);
        Advance(1);
        EXPECT_NEAR(_backend.LoopVolume(voice), s.heard, 1e-5f);
        // A muted track sits below the stop level yet keeps its voice, because only a track that
        // was told to stop is cut. Unmuting therefore needs no new loop.
        EXPECT_TRUE(_backend.LoopPlaying(voice));
    }
}

TEST_F(AudioTest, StopAllFadesEveryTrackToSilence) {
    AudioSource* a = MakeSource("a");
    Audio::PlayMusic(*a, 1.0f, 0.5f);
    Advance(10);
    Audio::StopAll();
    EXPECT_FALSE(Audio::IsPlaying(*a));
    Advance(10);
    EXPECT_EQ(CountOps("stop"), 1);
    // The comparison is exact because a stopped track reports zero, not the small remainder at
    // which it was cut.
    EXPECT_EQ(Audio::TrackVolume(*a), 0.0f);
    EXPECT_TRUE(_backend.Calls().back().op == "stop");
}

TEST_F(AudioTest, DestroyedSourceTakesItsTrackAlong) {
    AudioSource* a = MakeSource("a");
    Audio::PlayMusic(*a, 1.0f, 1.0f);
    const int voice = LoopVoice("a");
    // Destroy takes effect at EndOfFrame, after which the pointer a must not be used. The voice
    // has to be silent right then, with no Advance to fade it.
    Scene::Destroy(&a->GetGameObject());
    Scene::EndOfFrame();
    EXPECT_FALSE(_backend.LoopPlaying(voice));
    Advance(3);  // must not read the freed source
    // The new source may be given the memory the old one had, and must still start a loop of its
    // own: one for each source makes two.
    AudioSource* b = MakeSource("b");
    Audio::PlayMusic(*b, 1.0f, 1.0f);
    Advance(20);
    EXPECT_EQ(CountOps("loop"), 2);
}

TEST_F(AudioTest, WithoutABackendEverythingStillCounts) {
    Audio::SetBackend(nullptr);
    AudioSource* a = MakeSource("a");
    Audio::PlayOneShot(*a);
    Audio::PlayMusic(*a, 1.0f, 1.0f);
    // The fade runs in the audio layer itself, so it reaches a scale of 1 times the initial music
    // volume with no voice to play it.
    Advance(20);
    EXPECT_TRUE(Audio::IsPlaying(*a));
    EXPECT_NEAR(Audio::TrackVolume(*a), Audio::INITIAL_MUSIC_VOLUME, 1e-5f);
    EXPECT_TRUE(_backend.Calls().empty());
}

}  // namespace
