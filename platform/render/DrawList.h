// One frame's drawing as plain data: textured triangles in screen pixels, back to front.
// The frame builds it; a render device turns it into pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Color.h"

namespace platform {

// Laid out like SDL_Vertex so a device can hand the array over as it is.
struct Vertex final {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// What picture a batch needs, rasterized at a given pixel size. A sprite's width and height are
// set per axis: a picture stretched on screen is rasterized stretched. A picture much larger than
// the screen may ask for only the part of it on screen (the crop, in pixels of the whole picture at
// width x height); the texture is then crop-sized and the batch's texture coordinates cover it.
struct TextureRequest final {
    enum class Kind : uint8_t { Sprite, Text };
    Kind kind = Kind::Sprite;
    uint32_t asset = 0;  // sprite id (Assets) or text id (TextCache)
    int width = 0;
    int height = 0;
    int cropX = 0;
    int cropY = 0;
    int cropWidth = 0;  // 0: the whole picture
    int cropHeight = 0;
    // A line of text: its words in their font whatever the pixel size (TextLine::words), so a
    // texture of a larger size of the same line can draw it; 0 for a sprite.
    uint32_t words = 0;
    bool operator==(const TextureRequest&) const = default;

    bool Cropped() const { return cropWidth > 0 && cropHeight > 0; }
    // The pixel size of the texture itself.
    int TexelWidth() const { return Cropped() ? cropWidth : width; }
    int TexelHeight() const { return Cropped() ? cropHeight : height; }
};

struct DrawBatch final {
    TextureRequest texture;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct DrawList final {
    Color clear = Color::Black();
    int width = 0;  // layout size in pixels (a larger window letterboxes it)
    int height = 0;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<DrawBatch> batches;
    // Pictures of quads left out because they lie wholly off screen (a curtain at rest below
    // the screen): a device may make ready what they will need when they come on.
    std::vector<TextureRequest> offScreen;
    // Pictures a scene's first frame names as the largest of what a renderer may show later
    // (one of a popup's lines): a device may keep a blank texture of that size ready for
    // whichever comes first, without making any of them.
    std::vector<TextureRequest> spares;

    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
        offScreen.clear();
        spares.clear();
    }
};

}  // namespace platform
