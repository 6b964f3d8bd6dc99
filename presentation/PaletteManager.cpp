// Palette lists and the die-colour lookup.
#include "presentation/PaletteManager.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/scene/Singleton.h"
#include "presentation/ColorUtil.h"

namespace {

using Strings = std::array<std::string_view, 7>;

// Both lists must keep the same order, light entry last, because one index from GetPaletteIndex
// serves either.
constexpr Strings DEFAULT_COLORS{"#DD4747", "#1D9ACA", "#2AAD1E", "#953FC9",
                                 "#ED7D37", "#1F2A3C", "#F1EEE5"};
constexpr Strings COLORBLIND_COLORS{"#882255", "#88CCEE", "#117733", "#E836CA",
                                    "#DDCC77", "#1F2A3C", "#F1EEE5"};

// Indexed by DiceColor - 1 for RED..BLACK; purple and green trade places against the enum.
constexpr std::array<int, 6> INDEX_OF_COLOR{0, 1, 3, 2, 4, 5};
// The last entry of either list, which INDEX_OF_COLOR itself never points to.
constexpr int LIGHT_INDEX = 6;

std::array<platform::Color, 7> Parse(const Strings& strings) {
    std::array<platform::Color, 7> colors{};
    for (size_t i = 0; i < strings.size(); ++i) {
        colors[i] = Util::HexToColor(strings[i]);
    }
    return colors;
}

}  // namespace

void PaletteManager::Awake() {
    platform::ClaimInstance(Instance, this);
}

void PaletteManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

platform::Color PaletteManager::GetColor(Enums::Palette palette, Enums::DiceColor color) const {
    // Only the chosen list is parsed, and afresh on each call, since nothing is cached.
    const PaletteList list =
        palette == Enums::Palette::COLORBLIND ? GetColorblindPalette() : GetDefaultPalette();
    // No bounds check is needed: GetPaletteIndex gives 0 to 6 and the list has seven entries.
    return list[static_cast<size_t>(GetPaletteIndex(color))];
}

PaletteManager::PaletteList PaletteManager::GetDefaultPalette() {
    return Parse(DEFAULT_COLORS);
}

PaletteManager::PaletteList PaletteManager::GetColorblindPalette() {
    return Parse(COLORBLIND_COLORS);
}

int PaletteManager::GetPaletteIndex(Enums::DiceColor color) {
    // Signed, so a colour value of 0 becomes -1 and is caught by the range test below.
    const int32_t slot = static_cast<int32_t>(color) - 1;
    if (slot < 0 || slot >= static_cast<int32_t>(INDEX_OF_COLOR.size())) {
        return LIGHT_INDEX;
    }
    // A colour value of 3 gives slot 2 and entry 3, purple; a value of 4 gives slot 3 and entry 2,
    // green.
    return INDEX_OF_COLOR[static_cast<size_t>(slot)];
}
