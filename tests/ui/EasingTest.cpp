// Easing curves: their end points, the back curves' overshoot, the dispatcher's fallbacks and
// mid-curve values against references worked out in double precision.
#include "ui/Easing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Enums::EasingMethod;

// Calls Easing::Lerp with a progress, a method and a back strength, and pins it from two
// directions. Some tests hold it to numbers worked out by hand, others to itself: the same curve
// under another strength, or the family function for the same method. The comparisons alone would
// still pass if dispatcher and curve were wrong together, which is what the fixed numbers are for.
// The loops share one range of enum values and one set of progress samples, so a change to either
// reaches several tests.
constexpr int FIRST_METHOD = static_cast<int>(EasingMethod::QUADRATIC_IN);
// Loops cast each integer from FIRST_METHOD to this one back to EasingMethod, so the curves must
// stay contiguous in the enum; one added after this value would be skipped.
constexpr int LAST_METHOD = static_cast<int>(EasingMethod::BOUNCE_IN_OUT);

// Progress values across 0..1 and a little beyond, since callers may overshoot.
constexpr std::array SAMPLES = {-0.25f, 0.0f,  0.1f, 0.25f, 0.4f, 0.5f,
                                0.6f,   0.75f, 0.9f, 1.0f,  1.25f};

// Picks out the curves that strength may change. A new curve that reads strength belongs here, or
// StrengthOnlyShapesBackCurves will expect it to ignore the value.
bool IsBack(EasingMethod m) {
    return m == EasingMethod::BACK_IN || m == EasingMethod::BACK_OUT ||
           m == EasingMethod::BACK_IN_OUT;
}

// Exact equality that also treats two NaNs (a circular curve past its ends) as the same.
void ExpectSame(float actual, float expected) {
    // NaN compares unequal even to itself, so EXPECT_EQ would fail where both sides agree. A
    // circular ease-in at 1.25, for instance, takes the root of 1 - 1.25^2 = -0.5625.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual));
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST(EasingTest, EveryCurveRunsFromZeroToOne) {
    for (int value = FIRST_METHOD; value <= LAST_METHOD; ++value) {
        const auto m = static_cast<EasingMethod>(value);
        // This curve misses 0 and 1 by about 0.0005, far more than the 1e-6 allowed here, so the
        // next test checks its ends instead.
        if (m == EasingMethod::ELASTIC_IN_OUT) {
            continue;
        }
        SCOPED_TRACE(value);
        EXPECT_NEAR(Easing::Lerp(0.0f, m, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Easing::Lerp(1.0f, m, 0.0f), 1.0f, 1e-6f);
    }
}

TEST(EasingTest, ElasticInOutKeepsItsMissAtBothEnds) {
    // 0.5 x 2^-10 either side: the curve has no end-point special cases.
    EXPECT_NEAR(Easing::Lerp(0.0f, EasingMethod::ELASTIC_IN_OUT, 0.0f), -0.00048828125, 1e-7);
    // The expected value is 1 + 2^-11, which a float holds exactly. Floats just above 1 lie about
    // 1.2e-7 apart, so a tolerance of 1e-7 accepts no neighbouring value.
    EXPECT_NEAR(Easing::Lerp(1.0f, EasingMethod::ELASTIC_IN_OUT, 0.0f), 1.00048828125, 1e-7);
}

TEST(EasingTest, BackOutOvershootFollowsStrength) {
    struct Case {
        float strength;
        float peak;
        float peakAt;
        float atHalf;
    };
    // With u = k - 1 the curve is (s + 1)u^3 + s u^2 + 1, which peaks at u = -2s / (3(s + 1)). For
    // s = 1.1 that is u = -0.349, so k = 0.651, and the height is 1 + 4 x 1.331 / (27 x 4.41) =
    // 1.0447. At k = 0.5 it gives 0.25 x (1.1 - 1.05) + 1 = 1.0125.
    const Case cases[] = {
        {0.0f, 1.1f, 0.58f, 1.0877f},  // 0 means the default overshoot of 10 %
        {1.1f, 1.0447f, 0.651f, 1.0125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        float peak = 0.0f;
        float peakAt = 0.0f;
        for (int i = 0; i <= 1000; ++i) {
            const float k = static_cast<float>(i) / 1000.0f;
            const float value = Easing::Lerp(k, EasingMethod::BACK_OUT, c.strength);
            if (value > peak) {
                peak = value;
                peakAt = k;
            }
        }
        EXPECT_NEAR(peak, c.peak, 1e-4f);
        // The curve is nearly flat at its top: being 0.005 off in k changes the height by less
        // than 1e-4, so the position gets a looser tolerance than the peak.
        EXPECT_NEAR(peakAt, c.peakAt, 0.005f);
        EXPECT_NEAR(Easing::Lerp(0.5f, EasingMethod::BACK_OUT, c.strength), c.atHalf, 1e-4f);
    }
}

TEST(EasingTest, BackStrengthZeroMeansTheDefaultOvershoot) {
    for (const float k : SAMPLES) {
        SCOPED_TRACE(k);
        // Exact equality holds because 0 is replaced by _s before the same arithmetic runs. A
        // caller therefore can't ask for a back curve without overshoot by passing 0.
        EXPECT_EQ(Easing::Back::In(k, 0.0f), Easing::Back::In(k, Easing::Back::_s));
        EXPECT_EQ(Easing::Back::Out(k, 0.0f), Easing::Back::Out(k, Easing::Back::_s));
        EXPECT_EQ(Easing::Back::InOut(k, 0.0f), Easing::Back::InOut(k, Easing::Back::_s));
    }
}

TEST(EasingTest, MethodOutsideTheCurvesReturnsProgressUnchanged) {
    // Values on both sides of the curves' range. A new curve that took the value 30 would no
    // longer return k and would fail here, so this list has to move with the enum.
    for (const int value : {-1, 30, 1000}) {
        for (const float k : SAMPLES) {
            SCOPED_TRACE(testing::Message() << "method " << value << ", k " << k);
            EXPECT_EQ(Easing::Lerp(k, static_cast<EasingMethod>(value), 1.1f), k);
        }
    }
}

TEST(EasingTest, StrengthOnlyShapesBackCurves) {
    for (int value = FIRST_METHOD; value <= LAST_METHOD; ++value) {
        const auto m = static_cast<EasingMethod>(value);
        if (IsBack(m)) {
            // The probe must lie inside the curve, since strength makes no difference at 0 or 1.
            // For BACK_IN at 0.25 the default gives 0.0625 x (2.70158 x 0.25 - 1.70158) = -0.0641,
            // while 1.1 gives 0.0625 x (2.1 x 0.25 - 1.1) = -0.0359.
            EXPECT_NE(Easing::Lerp(0.25f, m, 0.0f), Easing::Lerp(0.25f, m, 1.1f));
            continue;
        }
        for (const float k : SAMPLES) {
            for (const float strength : {1.1f, -2.0f, 5.0f}) {
                SCOPED_TRACE(testing::Message()
                             << "method " << value << ", k " << k << ", strength " << strength);
                ExpectSame(Easing::Lerp(k, m, strength), Easing::Lerp(k, m, 0.0f));
            }
        }
    }
}

TEST(EasingTest, MidCurveValuesMatchDoublePrecisionReferences) {
    struct Case {
        EasingMethod method;
        float k;
        double expected;
    };
    // In-out curves run their first half on doubled progress and halve the result. BACK_IN_OUT at
    // 0.25 thus works with 0.5 and t = 2.5949095: 0.5 x 0.5^2 x (3.5949095 x 0.5 - 2.5949095) =
    // -0.0996818.
    const Case cases[] = {
        {EasingMethod::QUADRATIC_IN_OUT, 0.25f, 0.125},              // 0.5 x 0.5^2
        {EasingMethod::CUBIC_IN_OUT, 0.75f, 0.9375},                 // 0.5 x ((-0.5)^3 + 2)
        {EasingMethod::QUARTIC_OUT, 0.5f, 0.9375},                   // 1 - 0.5^4
        {EasingMethod::QUINTIC_IN_OUT, 0.75f, 0.984375},             // 0.5 x ((-0.5)^5 + 2)
        {EasingMethod::SINUSOIDAL_IN, 0.5f, 0.2928932188134524},     // 1 - cos(pi / 4)
        {EasingMethod::EXPONENTIAL_OUT, 0.5f, 0.96875},              // 1 - 2^-5
        {EasingMethod::EXPONENTIAL_IN_OUT, 0.25f, 0.015625},         // 0.5 x 2^-5
        {EasingMethod::CIRCULAR_IN_OUT, 0.75f, 0.9330127018922193},  // 0.5 x (sqrt(0.75) + 1)
        {EasingMethod::ELASTIC_IN, 0.75f, -0.125},                   // -2^-2.5 x sin(-1.75 pi)
        {EasingMethod::ELASTIC_OUT, 0.25f, 1.125},                   // 2^-2.5 x sin(0.75 pi) + 1
        {EasingMethod::BACK_IN, 0.5f, -0.0876975},           // 0.25 x (2.70158 x 0.5 - 1.70158)
        {EasingMethod::BACK_IN_OUT, 0.25f, -0.09968184375},  // t = 1.525 x 1.70158
        {EasingMethod::BOUNCE_OUT, 0.5f, 0.765625},  // second arc: 7.5625 x (0.5 - 6/11)^2 + 0.75
        {EasingMethod::BOUNCE_IN_OUT, 0.25f, 0.1171875},  // 0.5 x (1 - BounceOut(0.5))
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "method " << static_cast<int>(c.method) << ", k " << c.k);
        // Strength 0 matters to the two back rows, whose references are built on the default
        // 1.70158.
        EXPECT_NEAR(Easing::Lerp(c.k, c.method, 0.0f), c.expected, 2e-6);
    }
}

TEST(EasingTest, FamilyFunctionsGiveTheDispatchersResults) {
    using Curve = float (*)(float);
    struct Case {
        EasingMethod method;
        Curve curve;
    };
    // The three back curves are left out because they take a second argument and don't fit this
    // function pointer type; the next test covers them.
    const Case cases[] = {
        {EasingMethod::QUADRATIC_IN, Easing::Quadratic::In},
        {EasingMethod::QUADRATIC_OUT, Easing::Quadratic::Out},
        {EasingMethod::QUADRATIC_IN_OUT, Easing::Quadratic::InOut},
        {EasingMethod::CUBIC_IN, Easing::Cubic::In},
        {EasingMethod::CUBIC_OUT, Easing::Cubic::Out},
        {EasingMethod::CUBIC_IN_OUT, Easing::Cubic::InOut},
        {EasingMethod::QUARTIC_IN, Easing::Quartic::In},
        {EasingMethod::QUARTIC_OUT, Easing::Quartic::Out},
        {EasingMethod::QUARTIC_IN_OUT, Easing::Quartic::InOut},
        {EasingMethod::QUINTIC_IN, Easing::Quintic::In},
        {EasingMethod::QUINTIC_OUT, Easing::Quintic::Out},
        {EasingMethod::QUINTIC_IN_OUT, Easing::Quintic::InOut},
        {EasingMethod::SINUSOIDAL_IN, Easing::Sinusoidal::In},
        {EasingMethod::SINUSOIDAL_OUT, Easing::Sinusoidal::Out},
        {EasingMethod::SINUSOIDAL_IN_OUT, Easing::Sinusoidal::InOut},
        {EasingMethod::EXPONENTIAL_IN, Easing::Exponential::In},
        {EasingMethod::EXPONENTIAL_OUT, Easing::Exponential::Out},
        {EasingMethod::EXPONENTIAL_IN_OUT, Easing::Exponential::InOut},
        {EasingMethod::CIRCULAR_IN, Easing::Circular::In},
        {EasingMethod::CIRCULAR_OUT, Easing::Circular::Out},
        {EasingMethod::CIRCULAR_IN_OUT, Easing::Circular::InOut},
        {EasingMethod::ELASTIC_IN, Easing::Elastic::In},
        {EasingMethod::ELASTIC_OUT, Easing::Elastic::Out},
        {EasingMethod::ELASTIC_IN_OUT, Easing::Elastic::InOut},
        {EasingMethod::BOUNCE_IN, Easing::Bounce::In},
        {EasingMethod::BOUNCE_OUT, Easing::Bounce::Out},
        {EasingMethod::BOUNCE_IN_OUT, Easing::Bounce::InOut},
    };
    for (const Case& c : cases) {
        for (const float k : SAMPLES) {
            SCOPED_TRACE(testing::Message()
                         << "method " << static_cast<int>(c.method) << ", k " << k);
            // A row paired with the wrong function shows up at the inner samples: at 0.5 a
            // quadratic ease-in gives 0.25 and its ease-out 0.75.
            ExpectSame(Easing::Lerp(k, c.method, 0.0f), c.curve(k));
        }
    }
}

TEST(EasingTest, BackFunctionsGiveTheDispatchersResults) {
    using Curve = float (*)(float, float);
    struct Case {
        EasingMethod method;
        Curve curve;
    };
    const Case cases[] = {
        {EasingMethod::BACK_IN, Easing::Back::In},
        {EasingMethod::BACK_OUT, Easing::Back::Out},
        {EasingMethod::BACK_IN_OUT, Easing::Back::InOut},
    };
    for (const Case& c : cases) {
        for (const float k : SAMPLES) {
            for (const float strength : {0.0f, 1.1f, 2.5f}) {
                SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << ", k "
                                                << k << ", strength " << strength);
                // Plain equality is enough here, as back curves are polynomials and give no NaN
                // even for the samples outside 0..1.
                EXPECT_EQ(Easing::Lerp(k, c.method, strength), c.curve(k, strength));
            }
        }
    }
}

}  // namespace
