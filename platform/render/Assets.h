// The asset folder, the sprite registry (sizes and 9-slice borders read from the SVG files) and
// the text-line registry used by draw requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace platform {

// One unit of world space is this many SVG user units in a sprite's artboard.
inline constexpr float SVG_UNITS_PER_WORLD_UNIT = 100.0f;

struct SpriteInfo final {
    std::string name;
    std::string path;    // full path of the SVG file
    float width = 1.0f;  // natural size in world units (viewBox / 100)
    float height = 1.0f;
    // 9-slice borders in world units (left, top, right, bottom), from data-slice="l t r b".
    float border[4] = {0, 0, 0, 0};
    bool loaded = false;
    // The whole artboard is one rectangle of one colour (a sheet the game tints and fades): it
    // looks the same drawn from the smallest texture at any size.
    bool plain = false;
    // The most texels a drawn pixel gets along each axis, from data-detail="x [y]" (0 < d <= 1):
    // a soft picture (a smooth gradient, no edge worth a texel a pixel) is rasterized smaller
    // and stretched by the GPU's filtering, so a screen-sized glow costs a fraction of a screen.
    float detail[2] = {1.0f, 1.0f};
};

namespace Assets {
void SetRoot(std::string folder);
const std::string& Root();
std::string PathOf(const std::string& relative);
// The folder beside the executable or under the install prefix that holds manifest.txt.
std::optional<std::string> Locate(const std::string& executableDir);
// Every file the manifest names that is missing; empty when all are there.
std::vector<std::string> MissingFiles();

// Sprite ids are stable for the program's life; unknown names log one line and draw nothing.
uint32_t SpriteId(const std::string& name);
const SpriteInfo& Sprite(uint32_t id);

std::string FontPath(const std::string& fontName);

// The SVG text of a sprite as a texture request draws it: the root element sized to the request,
// stretched when the request's shape is not the artboard's, and for a crop the view box narrowed to
// the cropped part, so any SVG rasterizer fed the text at its own size gives the texture.
// Empty when the file cannot be read.
std::string SvgAtSize(const TextureRequest& request);
// The same for a picture described by `info` (a copy, so another thread can make it).
std::string SvgAtSize(const SpriteInfo& info, const TextureRequest& request);
}  // namespace Assets

// Interned text lines: (font, pixel size, text) -> id, for texture requests.
struct TextLine final {
    std::string font;
    int pixelSize = 0;
    std::string text;
    uint32_t words = 0;  // the same font and text at every pixel size share this id (from 1)
};

namespace TextCache {
uint32_t Intern(const std::string& font, int pixelSize, const std::string& text);
const TextLine& Get(uint32_t id);
}  // namespace TextCache

}  // namespace platform
