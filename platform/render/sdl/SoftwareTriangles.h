// Triangles cut to what SDL's software renderer can map. It interpolates texture coordinates in
// 32-bit integers: a triangle's doubled area, counted in half pixels, times a texel coordinate of
// its corners must stay below 2^31, or the texel it reads lies outside the picture (a scrambled
// picture, or a read past the pixels and a crash). A big picture drawn big (a full-screen
// background at 2160x4680, a panel dimming the whole screen) breaks that on every phone size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/DrawList.h"

namespace platform::SoftwareTriangles {

struct Target final {
    int textureWidth = 0;  // the picture the triangles read, in texels
    int textureHeight = 0;
    float viewWidth = 0.0f;  // the layout the vertices are given in
    float viewHeight = 0.0f;
    float pixelScale = 1.0f;  // output pixels per layout pixel, along each axis
};

// Whether one triangle is safe to hand to the software renderer as it is.
bool Fits(const Vertex& a, const Vertex& b, const Vertex& c, const Target& target);

// The triangles of `indices` (three per triangle, into `vertices`) made safe: those that fit keep
// their vertices and indices, so pairs that form a rectangle are still copied as one; the others
// are cut into quarters until each piece fits, pieces wholly outside the view are left out, and a
// triangle that cannot be made to fit (absurd coordinates) is left out rather than drawn wrong.
// Returns false, leaving the outputs empty, when every triangle already fits.
bool Split(const Vertex* vertices, const int* indices, uint32_t indexCount, const Target& target,
           std::vector<Vertex>& outVertices, std::vector<int>& outIndices);

}  // namespace platform::SoftwareTriangles
