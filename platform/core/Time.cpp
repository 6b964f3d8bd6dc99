// The engine's clock, advanced only by the frame loop.
#include "platform/core/Time.h"

#include <chrono>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
float g_delta = 0.0f;
double g_elapsed = 0.0;
uint64_t g_frames = 0;
int g_targetFrameRate = 60;
}  // namespace

float Time::DeltaTime() {
    return g_delta;
}
float Time::TimeSinceStart() {
    return static_cast<float>(g_elapsed);
}
uint64_t Time::FrameCount() {
    return g_frames;
}

void Time::BeginFrame(float seconds) {
    // A NaN from a broken measurement would poison every timer for the rest of the game.
    g_delta = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, MAX_DELTA_TIME);
    g_elapsed += g_delta;
    ++g_frames;
}

void Time::Reset() {
    g_delta = 0.0f;
    g_elapsed = 0.0;
    g_frames = 0;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    g_targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 60;
}
int Application::TargetFrameRate() {
    return g_targetFrameRate;
}

}  // namespace platform

namespace platform {
namespace {
int64_t pinnedUtc = 0;
}  // namespace

int64_t Time::UtcSeconds() {
    if (pinnedUtc != 0) {
        return pinnedUtc;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Time::SetUtcSecondsForTests(int64_t seconds) {
    pinnedUtc = seconds;
}

}  // namespace platform
