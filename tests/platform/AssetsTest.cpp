// The asset folder: sprite sizes and slice borders read from the SVG artboards, broken or missing
// pictures that must draw nothing rather than stop the game, and where the folder is found.
#include "platform/render/Assets.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/SpriteFolder.h"
#include "support/TempDir.h"

namespace {

namespace Assets = platform::Assets;
namespace fs = std::filesystem;

// One world unit is 100 artboard units, so a box of 250 by 100 gives 2.5 by 1.0. Slice borders use
// the same scale and keep the order of the data-slice numbers: 40 30 20 10 gives 0.4, 0.3, 0.2,
// 0.1.
TEST(AssetsTest, ArtboardGivesTheSizeInWorldUnitsAndTheSliceBorders) {
    testsupport::SpriteFolder folder;
    struct Case {
        const char* name;
        std::string attributes;
        float width, height;
        float border[4];
    };
    // A viewBox wins over width and height, so assets_commas is 0.8 by 0.4 in spite of its 999s.
    // Without one, width and height must be found as whole attribute names: in
    // assets_named_in_values neither the quoted word width nor the 9 of xwidth may be taken, which
    // leaves 70 and 30.
    const Case cases[] = {
        {"assets_box", "viewBox=\"0 0 250 100\"", 2.5f, 1.0f, {0, 0, 0, 0}},
        {"assets_commas",
         "viewBox=\"0,0,80,40\" width=\"999\" height=\"999\"",
         0.8f,
         0.4f,
         {0, 0, 0, 0}},
        {"assets_sized", "width=\"150\" height=\"50\"", 1.5f, 0.5f, {0, 0, 0, 0}},
        {"assets_panel",
         "viewBox=\"0 0 300 200\" data-slice=\"40 30 20 10\"",
         3.0f,
         2.0f,
         {0.4f, 0.3f, 0.2f, 0.1f}},
        {"assets_stroke", "stroke-width=\"4\" viewBox=\"0 0 100 100\"", 1.0f, 1.0f, {0, 0, 0, 0}},
        {"assets_spaced", "\n\tviewBox =\n \"0 0 120 60\"", 1.2f, 0.6f, {0, 0, 0, 0}},
        {"assets_named_in_values",
         "data-note=\"width\" width =\"70\" xwidth=\"9\" height= \"30\"",
         0.7f,
         0.3f,
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is written before its name is first looked up, because a missing sprite gets
        // an id too and would come back as not loaded.
        folder.Add(c.name, c.attributes);
        const platform::SpriteInfo& info = Assets::Sprite(Assets::SpriteId(c.name));
        EXPECT_TRUE(info.loaded);
        EXPECT_FLOAT_EQ(info.width, c.width);
        EXPECT_FLOAT_EQ(info.height, c.height);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(info.border[i], c.border[i]);
        }
    }
}

TEST(AssetsTest, BrokenArtboardDrawsNothingInsteadOfStoppingTheGame) {
    testsupport::SpriteFolder folder;
    // One unusable side is enough to reject the picture, even beside a good height of 100. 1e999
    // is a well-formed number beyond the range of a double, and assets_short_box has three numbers
    // where a viewBox needs four.
    const std::pair<const char*, const char*> cases[] = {
        {"assets_empty_width", "width=\"\" height=\"100\""},
        {"assets_word_width", "width=\"wide\" height=\"tall\""},
        {"assets_huge_width", "width=\"1e999\" height=\"100\""},
        {"assets_zero_box", "viewBox=\"0 0 0 100\""},
        {"assets_short_box", "viewBox=\"0 0 100\""},
        {"assets_negative", "width=\"-5\" height=\"10\""},
    };
    for (const auto& [name, attributes] : cases) {
        SCOPED_TRACE(name);
        folder.Add(name, attributes);
        // Zero is the id of no sprite, so the check below also fails if SpriteId threw before
        // assigning.
        uint32_t id = 0;
        EXPECT_NO_THROW(id = Assets::SpriteId(name));
        EXPECT_NE(id, 0u);
        EXPECT_FALSE(Assets::Sprite(id).loaded);
    }
}

TEST(AssetsTest, MissingSpriteKeepsOneStableIdAndTheEmptyNameNone) {
    testsupport::SpriteFolder folder;
    const uint32_t id = Assets::SpriteId("assets_not_there");
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(Assets::Sprite(id).loaded);
    EXPECT_EQ(Assets::SpriteId("assets_not_there"), id);
    EXPECT_EQ(Assets::SpriteId(""), 0u);
    EXPECT_FALSE(Assets::Sprite(0).loaded);
    // 1u << 30 is 1073741824, far beyond the few ids given out, so the lookup has to check its
    // range before it reads.
    EXPECT_FALSE(Assets::Sprite(1u << 30).loaded) << "an unknown id is the empty sprite";
}

TEST(AssetsTest, FolderIsFoundBesideTheProgramOrUnderTheInstallPrefix) {
    testsupport::TempDir tmp;
    const fs::path root(tmp.Path());
    const fs::path build = root / "build";
    const fs::path bin = root / "prefix" / "bin";
    // The bin folder gets no assets folder beside it, so only the share folder under the same
    // prefix can answer for it.
    fs::create_directories(build / "assets");
    fs::create_directories(bin);
    fs::create_directories(root / "prefix" / "share" / "ozrith" / "assets");
    std::ofstream(build / "assets" / "manifest.txt") << "";
    std::ofstream(root / "prefix" / "share" / "ozrith" / "assets" / "manifest.txt") << "";

    // Locate answers with a canonical path, so the expected one is resolved too; otherwise a
    // temporary folder reached through a link would compare as different.
    EXPECT_EQ(Assets::Locate(build.string()), fs::weakly_canonical(build / "assets").string());
    EXPECT_EQ(Assets::Locate(bin.string()),
              fs::weakly_canonical(root / "prefix" / "share" / "ozrith" / "assets").string());
    EXPECT_FALSE(Assets::Locate((root / "elsewhere").string()).has_value());
}

TEST(AssetsTest, ManifestNamesEveryMissingFile) {
    testsupport::SpriteFolder folder;
    folder.AddBox("assets_present", 100, 100);
    // The unnamed stream closes at the end of this statement, so the manifest is complete on disk
    // before MissingFiles reads it. The blank line must not be reported as a file.
    std::ofstream(folder.Folder().File("manifest.txt"))
        << "sprites/assets_present.svg\nfonts/Gone.ttf\n\nsprites/gone.svg\n";
    EXPECT_EQ(Assets::MissingFiles(),
              (std::vector<std::string>{"fonts/Gone.ttf", "sprites/gone.svg"}));
    // A lost manifest is itself reported as missing, so the empty list is kept for a folder that
    // has everything.
    fs::remove(folder.Folder().File("manifest.txt"));
    EXPECT_EQ(Assets::MissingFiles(), std::vector<std::string>{"manifest.txt"});
}

TEST(AssetsTest, FontPathPrefersTrueTypeThenOpenType) {
    testsupport::SpriteFolder folder;
    fs::create_directories(folder.Folder().File("fonts"));
    std::ofstream(folder.Folder().File("fonts/Title.otf")) << "";
    std::ofstream(folder.Folder().File("fonts/Body.ttf")) << "";
    std::ofstream(folder.Folder().File("fonts/Body.otf")) << "";
    EXPECT_EQ(Assets::FontPath("Title"), Assets::PathOf("fonts/Title.otf"));
    EXPECT_EQ(Assets::FontPath("Body"), Assets::PathOf("fonts/Body.ttf"));
    // With neither file there, the TrueType path is still returned, so a caller can't take a
    // returned path as proof that the font exists.
    EXPECT_EQ(Assets::FontPath("Gone"), Assets::PathOf("fonts/Gone.ttf"));
}

}  // namespace
