// Colour parsing, luminance, contrast and the dots-and-pattern rule.
#include "presentation/ColorUtil.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/Const.h"

using platform::Color;

namespace Util {
namespace {

// An empty result marks a bad character, since 0 is a valid digit.
std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

// The threshold is 0.03928, as the WCAG 2.0 text has it, and the comparison includes it.
float GetLuminanceValue(float colorValue) {
    if (colorValue <= 0.03928f) {
        return colorValue / 12.92f;
    }
    return std::pow((colorValue + 0.055f) / 1.055f, 2.4f);
}

bool HasEnoughContrastWithWhite(Color body) {
    return GetContrastRatio(body, Color::White()) >= Const::MIN_CONTRAST_RATIO;
}

}  // namespace

Color HexToColor(std::string_view hex) {
    Color parsed = Color::Black();
    if (hex.size() != 7 || hex[0] != '#') {
        return parsed;
    }
    // Channels are gathered apart from the result, so a bad digit late in the string, as in
    // "#FF00G0", gives plain black and not a half-read colour.
    float channels[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const auto high = HexDigit(hex[static_cast<size_t>(1 + 2 * i)]);
        const auto low = HexDigit(hex[static_cast<size_t>(2 + 2 * i)]);
        if (!high || !low) {
            return parsed;
        }
        // The digits "80" give 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        channels[i] = static_cast<float>(*high * 16 + *low) / 255.0f;
    }
    parsed.r = channels[0];
    parsed.g = channels[1];
    parsed.b = channels[2];
    return parsed;
}

Color GetClearWhite() {
    return {1.0f, 1.0f, 1.0f, 0.0f};
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
float GetLuminance(Color color) {
    return 0.2126f * GetLuminanceValue(color.r) + 0.7152f * GetLuminanceValue(color.g) +
           0.0722f * GetLuminanceValue(color.b);
}

float GetContrastRatio(Color color1, Color color2) {
    const float l1 = GetLuminance(color1);
    const float l2 = GetLuminance(color2);
    // Taking the larger value on top makes the argument order irrelevant. White against black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f);
}

// t is not clamped, so values outside 0 to 1 extrapolate.
Color LerpColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color DotsColorFor(Color bodyColor, bool isSpecial) {
    if (isSpecial || HasEnoughContrastWithWhite(bodyColor)) {
        return Color::White();
    }
    return Color::Black();
}

Color PatternColorFor(Color bodyColor, bool isSpecial) {
    if (isSpecial) {
        return GetClearWhite();
    }
    // The same test as in DotsColorFor with the opposite outcome: a body dark enough for white
    // dots gets a black pattern, any other a white one.
    if (HasEnoughContrastWithWhite(bodyColor)) {
        return {0.0f, 0.0f, 0.0f, Const::DICE_PATTERN_ALPHA};
    }
    return {1.0f, 1.0f, 1.0f, Const::DICE_PATTERN_ALPHA};
}

}  // namespace Util
