// Colour strings, luminance and contrast, and the dots-and-pattern rule over both palettes.
#include "presentation/ColorUtil.h"

#include <gtest/gtest.h>

#include "presentation/PaletteManager.h"

namespace {

using Enums::DiceColor;
using Enums::Palette;
using platform::Color;

// The default tolerance is far below one step of an 8-bit channel, 1/255 or about 0.0039, so a hex
// digit read wrongly cannot slip through.
void ExpectColor(Color actual, Color expected, float eps = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, eps);
    EXPECT_NEAR(actual.g, expected.g, eps);
    EXPECT_NEAR(actual.b, expected.b, eps);
    EXPECT_NEAR(actual.a, expected.a, eps);
}

TEST(ColorUtilTest, HexStringsParseToOpaqueColoursAndAnythingElseToBlack) {
    struct Case {
        const char* text;
        Color color;
    };
    // 1D, 9A and CA are 29, 154 and 202. The bad strings each break one rule: no hash, a digit too
    // few, a digit too many, a letter outside A to F, and a minus sign that keeps the right length
    // but that a general number parser might accept. Since "#000000" is black too, a caller cannot
    // tell a failed parse from real black.
    const Case cases[] = {
        {"#1D9ACA", {29 / 255.0f, 154 / 255.0f, 202 / 255.0f, 1.0f}},
        {"#1d9aca", {29 / 255.0f, 154 / 255.0f, 202 / 255.0f, 1.0f}},
        {"#FFFFFF", Color::White()},
        {"#000000", Color::Black()},
        {"", Color::Black()},
        {"1D9ACA", Color::Black()},
        {"#1D9AC", Color::Black()},
        {"#1D9ACA0", Color::Black()},
        {"#1G9ACA", Color::Black()},
        {"#-1D9AC", Color::Black()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectColor(Util::HexToColor(c.text), c.color);
    }
    EXPECT_EQ(Util::GetClearWhite(), (Color{1.0f, 1.0f, 1.0f, 0.0f}));
}

// The channel sits exactly on the threshold, so the comparison has to include equality. The
// tolerance of 2e-9 is needed because the two branches differ by only about 7e-7 here.
TEST(ColorUtilTest, ChannelAtTheThresholdTakesTheLinearBranch) {
    const float c = 0.03928f;
    // Grey, so the luminance is the linearised channel itself; the power branch would give
    // about 0.0030395 instead of 0.0030402.
    EXPECT_NEAR(Util::GetLuminance({c, c, c, 1.0f}), c / 12.92f, 2e-9f);
    // Well above the threshold, so this one takes the power branch: ((0.5 + 0.055) / 1.055) ^ 2.4
    // is about 0.21404.
    EXPECT_NEAR(Util::GetLuminance({0.5f, 0.5f, 0.5f, 0.0f}), 0.21404f, 1e-5f);  // alpha ignored
}

TEST(ColorUtilTest, ContrastRatioRunsFromOneToTwentyOneEitherWayRound) {
    const Color blue = Util::HexToColor("#1D9ACA");
    EXPECT_FLOAT_EQ(Util::GetContrastRatio(blue, blue), 1.0f);
    // Each luminance gets 0.05 added before dividing, so the extremes give 1.05 / 0.05 = 21.
    EXPECT_NEAR(Util::GetContrastRatio(Color::Black(), Color::White()), 21.0f, 1e-4f);
    EXPECT_EQ(Util::GetContrastRatio(blue, Color::White()),
              Util::GetContrastRatio(Color::White(), blue));
}

TEST(ColorUtilTest, DotsStandOutAndPatternsBlendForEveryDieColour) {
    constexpr Color BLACK_PATTERN{0.0f, 0.0f, 0.0f, 0.6f};
    constexpr Color WHITE_PATTERN{1.0f, 1.0f, 1.0f, 0.6f};
    struct Case {
        Palette palette;
        DiceColor color;
        float ratioToWhite;
        bool whiteDots;
    };
    // White dots go down to a ratio of 2.77 and black ones start at 1.76, so the cut lies between
    // the two. The rule does not pick the stronger contrast: ratios to white and to black multiply
    // to 21, so the default orange would reach about 7.6 with black dots and still gets white
    // ones.
    const Case cases[] = {
        {Palette::DEFAULT, DiceColor::RED, 4.14f, true},
        {Palette::DEFAULT, DiceColor::BLUE, 3.22f, true},
        {Palette::DEFAULT, DiceColor::PURPLE, 5.48f, true},
        {Palette::DEFAULT, DiceColor::GREEN, 2.96f, true},
        {Palette::DEFAULT, DiceColor::ORANGE, 2.77f, true},
        {Palette::DEFAULT, DiceColor::BLACK, 14.44f, true},
        {Palette::COLORBLIND, DiceColor::RED, 8.73f, true},
        {Palette::COLORBLIND, DiceColor::BLUE, 1.76f, false},
        {Palette::COLORBLIND, DiceColor::PURPLE, 3.61f, true},
        {Palette::COLORBLIND, DiceColor::GREEN, 5.66f, true},
        {Palette::COLORBLIND, DiceColor::ORANGE, 1.62f, false},
        {Palette::COLORBLIND, DiceColor::BLACK, 14.44f, true},
    };
    PaletteManager palettes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Enums::Name(c.palette)) + " " + std::string(Enums::Name(c.color)));
        const Color body = palettes.GetColor(c.palette, c.color);
        // The table holds two decimals, so up to 0.005 of the difference is rounding.
        EXPECT_NEAR(Util::GetContrastRatio(body, Color::White()), c.ratioToWhite, 0.006f);
        EXPECT_EQ(Util::DotsColorFor(body, false), c.whiteDots ? Color::White() : Color::Black());
        // The pattern takes the opposite shade to the dots, at 0.6 alpha.
        EXPECT_EQ(Util::PatternColorFor(body, false), c.whiteDots ? BLACK_PATTERN : WHITE_PATTERN);
    }
}

TEST(ColorUtilTest, SpecialDiceShowWhiteDotsAndNoPattern) {
    // Nearly white, with a ratio to white of about 1.16, lower than any die colour in the table
    // above.
    const Color light = Util::HexToColor("#F1EEE5");
    EXPECT_EQ(Util::DotsColorFor(light, true), Color::White());
    EXPECT_EQ(Util::PatternColorFor(light, true), Util::GetClearWhite());
    // The same body as a normal die would need black dots: the special rule is what decides.
    EXPECT_EQ(Util::DotsColorFor(light, false), Color::Black());
}

}  // namespace
