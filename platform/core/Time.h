// Frame time and game time. Only the engine's frame advances them; components read them.
#pragma once

#include <cstdint>

namespace platform {

namespace Time {
// Seconds the current frame covers, never more than MAX_DELTA_TIME.
float DeltaTime();
// Seconds of game time since the program started (the sum of every frame's delta).
float TimeSinceStart();
// Frames completed since start.
uint64_t FrameCount();

inline constexpr float MAX_DELTA_TIME = 0.1f;

// Engine side: begin a frame covering `seconds` (clamped to 0..MAX_DELTA_TIME).
void BeginFrame(float seconds);
// Tests may start from a clean clock.
void Reset();

// The wall clock in seconds since the epoch (UTC), for what goes by the calendar (the daily
// game); tests may pin it.
int64_t UtcSeconds();
void SetUtcSecondsForTests(int64_t seconds);  // 0: the real clock again
}  // namespace Time

namespace Application {
void SetTargetFrameRate(int framesPerSecond);
int TargetFrameRate();
}  // namespace Application

}  // namespace platform
