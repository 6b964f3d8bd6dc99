// Colour helpers of Util: parsing the game's #RRGGBB strings, relative luminance and contrast
// after WCAG 2.0, and the rule that picks a die's dots and pattern colour from its body.
#pragma once

#include <string_view>

#include "platform/core/Color.h"

namespace Util {

// "#RRGGBB" (either case) as an opaque colour; anything else gives opaque black, which is what
// a failed parse leaves behind.
platform::Color HexToColor(std::string_view hex);
// White with no opacity: the resting colour of a space's "Blocked" marker.
platform::Color GetClearWhite();
// Relative luminance in 0..1; alpha plays no part.
float GetLuminance(platform::Color color);
// 1..21, the same whichever way round the colours are given.
float GetContrastRatio(platform::Color color1, platform::Color color2);

// a + (b - a) x t per channel, alpha included; t is not limited.
platform::Color LerpColor(platform::Color a, platform::Color b, float t);

// The dots take whichever of black and white stands out from the body; special dice (whose
// body is the light entry) always show white dots.
platform::Color DotsColorFor(platform::Color bodyColor, bool isSpecial);
// The pattern takes the colour that blends with the body, at the pattern's opacity; special
// dice show none.
platform::Color PatternColorFor(platform::Color bodyColor, bool isSpecial);

}  // namespace Util
