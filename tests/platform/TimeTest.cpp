// The frame clock: every frame's time is clamped to 0..MAX_DELTA_TIME, whatever the loop measured,
// and game time is the sum of the clamped frames.
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace Time = platform::Time;

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void TearDown() override { Time::Reset(); }
};

TEST_F(TimeTest, FrameTimeIsClampedToAUsableRange) {
    struct Case {
        float measured;
        float delta;
    };
    const Case cases[] = {
        {1.0f / 60.0f, 1.0f / 60.0f},
        {0.0f, 0.0f},
        {-0.5f, 0.0f},                 // a clock that stepped back
        {3.0f, Time::MAX_DELTA_TIME},  // the game was paused by the system
        {std::numeric_limits<float>::infinity(), Time::MAX_DELTA_TIME},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},  // a broken measurement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        Time::Reset();
        Time::BeginFrame(c.measured);
        EXPECT_EQ(Time::DeltaTime(), c.delta);
        EXPECT_EQ(Time::TimeSinceStart(), c.delta);
        EXPECT_FALSE(std::isnan(Time::TimeSinceStart()));
    }
}

TEST_F(TimeTest, GameTimeSumsTheClampedFrames) {
    for (int i = 0; i < 600; ++i) {
        Time::BeginFrame(1.0f / 60.0f);
    }
    Time::BeginFrame(10.0f);
    EXPECT_EQ(Time::FrameCount(), 601u);
    EXPECT_NEAR(Time::TimeSinceStart(), 10.1f, 1e-4f);
    Time::Reset();
    EXPECT_EQ(Time::FrameCount(), 0u);
    EXPECT_EQ(Time::TimeSinceStart(), 0.0f);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
}

}  // namespace
