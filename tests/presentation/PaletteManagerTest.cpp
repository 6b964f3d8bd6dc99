// Palette lookups: the fixed index table between die colours and palette entries, the shared
// black and light entries, and values outside the table.
#include "presentation/PaletteManager.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/ColorUtil.h"

namespace {

using Enums::DiceColor;
using Enums::Palette;

TEST(PaletteManagerTest, EveryDieColourReadsItsEntryInEitherPalette) {
    struct Case {
        DiceColor color;
        const char* defaultHex;
        const char* colorblindHex;
    };
    const Case cases[] = {
        {DiceColor::RED, "#DD4747", "#882255"},
        {DiceColor::BLUE, "#1D9ACA", "#88CCEE"},
        {DiceColor::PURPLE, "#953FC9", "#E836CA"},  // purple and green trade places in the lists
        {DiceColor::GREEN, "#2AAD1E", "#117733"},
        {DiceColor::ORANGE, "#ED7D37", "#DDCC77"},
        {DiceColor::BLACK, "#1F2A3C", "#1F2A3C"},
        {DiceColor::NONE, "#F1EEE5", "#F1EEE5"},
        {DiceColor::WILDCARD, "#F1EEE5", "#F1EEE5"},
        {DiceColor::COUNTDOWN, "#F1EEE5", "#F1EEE5"},
        {DiceColor::CLEAR_ALL, "#F1EEE5", "#F1EEE5"},
        {static_cast<DiceColor>(10), "#F1EEE5", "#F1EEE5"},
        {static_cast<DiceColor>(-1), "#F1EEE5", "#F1EEE5"},
    };
    const PaletteManager palettes;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.color));
        EXPECT_EQ(palettes.GetColor(Palette::DEFAULT, c.color), Util::HexToColor(c.defaultHex));
        EXPECT_EQ(palettes.GetColor(Palette::COLORBLIND, c.color),
                  Util::HexToColor(c.colorblindHex));
    }
}

TEST(PaletteManagerTest, UnknownPaletteReadsTheDefaultOne) {
    const PaletteManager palettes;
    EXPECT_EQ(palettes.GetColor(static_cast<Palette>(7), DiceColor::BLUE),
              Util::HexToColor("#1D9ACA"));
}

}  // namespace
