// The SDL_mixer backend on SDL's dummy sound device: cues play on their first call, music starts
// without waiting for its decode and still plays once decoded, and a loop stopped before its clip
// is in never starts.
#include "platform/audio/sdl/SdlMixerBackend.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <string>

namespace {

using platform::SdlMixerBackend;

bool AnyOneShotPlaying() {
    for (int ch = 4; ch < Mix_AllocateChannels(-1); ++ch) {
        if (Mix_Playing(ch) != 0) {
            return true;
        }
    }
    return false;
}

TEST(SdlMixerBackendTest, MusicIsDecodedInTheBackgroundAndCuesAreReadyAtFirstUse) {
    std::string error;
    auto audio = SdlMixerBackend::Open(std::string(OZRITH_TEST_ASSETS) + "/audio", error);
    ASSERT_NE(audio, nullptr) << error;
    const int title = audio->StartLoop("title_music", 0.4f);
    const int stopped = audio->StartLoop("title_music", 0.4f);
    EXPECT_GE(title, 1) << "a loop gets its voice at once";
    EXPECT_GE(stopped, 1);
    EXPECT_NE(title, stopped);
    audio->StopLoop(stopped);
    EXPECT_EQ(audio->StartLoop("no_such_clip", 1.0f), 0);

    audio->PlayOnce("place", 1.0f, 1.0f);
    EXPECT_TRUE(AnyOneShotPlaying()) << "the cue plays on its first call";
    // The game music is the largest file, decoded last: once it plays, the title music is in.
    audio->PlayOnce("game_music", 0.1f, 1.0f);
    EXPECT_NE(Mix_Playing(title - 1), 0) << "the loop started when its clip was decoded";
    EXPECT_EQ(Mix_Playing(stopped - 1), 0) << "a loop stopped while waiting never starts";
    audio->SetLoopVolume(title, 0.2f);
    EXPECT_EQ(Mix_Volume(title - 1, -1), 26) << "0.2 of 128, rounded";
}

TEST(SdlMixerBackendTest, ClosingWhileTheLoaderIsBusyIsClean) {
    std::string error;
    auto audio = SdlMixerBackend::Open(std::string(OZRITH_TEST_ASSETS) + "/audio", error);
    ASSERT_NE(audio, nullptr) << error;
    EXPECT_GE(audio->StartLoop("game_music", 0.5f), 1);
    audio.reset();  // must neither hang nor leak
}

}  // namespace
