// The two fixed die palettes, the default and one chosen for colour-blind players, and the
// lookup from a die colour to its entry. One per scene that shows dice.
#pragma once

#include <array>

#include "game/Enums.h"
#include "platform/core/Color.h"
#include "platform/scene/Component.h"

class PaletteManager final : public platform::Component {
public:
    static inline PaletteManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Any palette other than COLORBLIND reads the default one; any colour outside RED..BLACK
    // (the special dice and NONE) reads the light entry.
    platform::Color GetColor(Enums::Palette palette, Enums::DiceColor color) const;

private:
    // Red, blue, green, purple, orange, black, light: not the order of DiceColor.
    using PaletteList = std::array<platform::Color, 7>;

    static PaletteList GetDefaultPalette();
    static PaletteList GetColorblindPalette();
    static int GetPaletteIndex(Enums::DiceColor color);
};
