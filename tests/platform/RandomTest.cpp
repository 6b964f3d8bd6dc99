// The random generator: a seed replays the same numbers bit for bit on any compiler (the values
// below were worked out by hand from the xoshiro128** and splitmix64 definitions), and every draw
// stays inside the range it promises.
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

using platform::RandomEngine;
using platform::Vec3;

TEST(RandomTest, SeedsReplayTheReferenceSequence) {
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 5> first;
    };
    const Case cases[] = {
        {0, {0xdec9045d, 0x9a089d75, 0xab77d362, 0xc3e16405, 0x5c95a8da}},
        {42, {0x69e85a2a, 0xf843fad0, 0x0105185f, 0x8a1f1ea6, 0xa66be2a9}},
        {UINT64_MAX, {0x1c78f79c, 0x94a7662a, 0x211f3ea0, 0x243a6ba3, 0x03a7fd33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RandomEngine engine(c.seed);
        for (const uint32_t expected : c.first) {
            EXPECT_EQ(engine.NextU32(), expected);
        }
    }
}

TEST(RandomTest, DieFacesFromASeedNeverChange) {
    // A stored game replays from its seed: these faces are part of the save format in effect.
    RandomEngine engine(7);
    std::vector<int> faces;
    for (int i = 0; i < 20; ++i) {
        faces.push_back(engine.Range(1, 7));
    }
    EXPECT_EQ(faces,
              (std::vector<int>{3, 3, 5, 6, 3, 2, 5, 1, 1, 3, 5, 6, 1, 6, 4, 2, 3, 5, 5, 6}));
}

TEST(RandomTest, GlobalGeneratorFollowsItsSeed) {
    platform::Random::Seed(42);
    const float a = platform::Random::Value();
    const int b = platform::Random::Range(0, 1000);
    platform::Random::Seed(42);
    EXPECT_EQ(platform::Random::Value(), a);
    EXPECT_EQ(platform::Random::Range(0, 1000), b);
    platform::Random::Seed(42);
    EXPECT_EQ(platform::Random::Global().NextU32(), 0x69e85a2au);
}

TEST(RandomTest, IntegerRangesStayInsideAndReachBothEnds) {
    struct Case {
        int min, maxExclusive;
    };
    const Case cases[] = {
        {0, 1}, {1, 7}, {-3, 3}, {0, 2}, {INT_MIN, INT_MAX}, {INT_MAX - 2, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.maxExclusive);
        RandomEngine engine(99);
        const bool small = static_cast<int64_t>(c.maxExclusive) - c.min <= 16;
        bool sawMin = false, sawMax = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = engine.Range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.maxExclusive);
            sawMin |= v == c.min;
            sawMax |= v == c.maxExclusive - 1;
        }
        if (small) {
            EXPECT_TRUE(sawMin && sawMax);
        }
    }
}

TEST(RandomTest, EmptyOrReversedIntegerRangeGivesItsMinimum) {
    RandomEngine engine(5);
    EXPECT_EQ(engine.Range(4, 4), 4);
    EXPECT_EQ(engine.Range(9, 2), 9);
}

TEST(RandomTest, IntegerDrawsAreEvenlySpread) {
    // Six faces over 60000 rolls: each count within 5 % of 10000 (about 5 standard deviations).
    RandomEngine engine(2024);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        ++counts[engine.Range(0, 6)];
    }
    for (const int n : counts) {
        EXPECT_NEAR(n, 10000, 500);
    }
}

TEST(RandomTest, FloatDrawsStayInsideTheirClosedRange) {
    RandomEngine engine(3);
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const float v = engine.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const float r = engine.Range(-0.3f, 0.7f);
        ASSERT_GE(r, -0.3f);
        ASSERT_LE(r, 0.7f);
        const float reversed = engine.Range(2.0f, -2.0f);
        ASSERT_GE(reversed, -2.0f);
        ASSERT_LE(reversed, 2.0f);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
    EXPECT_EQ(engine.Range(1.5f, 1.5f), 1.5f);
}

TEST(RandomTest, PointsInsideTheUnitSphereFillIt) {
    RandomEngine engine(11);
    int outerShell = 0;
    for (int i = 0; i < 5000; ++i) {
        const Vec3 p = engine.InsideUnitSphere();
        ASSERT_LE(p.SqrMagnitude(), 1.0f);
        outerShell += p.Magnitude() > 0.8f ? 1 : 0;
    }
    // Half the volume lies beyond radius 0.794; a draw clumped at the centre would fail this.
    EXPECT_NEAR(outerShell, 5000 * (1.0 - 0.512), 250);
}

}  // namespace
