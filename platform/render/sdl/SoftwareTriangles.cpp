// Cutting triangles for SDL's software renderer: the limit, the quartering and the cull.
#include "platform/render/sdl/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>

namespace platform::SoftwareTriangles {
namespace {

// The renderer's product must stay below 2^31; half of that leaves room for its rounding of
// corners to half pixels and of texture coordinates to texels.
constexpr double kLimit = 1073741824.0;  // 2^30
// Each cut quarters the area: twelve cuts shrink it by 16 million, far beyond any real picture.
constexpr int kMaxCuts = 12;

Vertex Midpoint(const Vertex& a, const Vertex& b) {
    const auto mid = [](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>((static_cast<int>(p) + static_cast<int>(q) + 1) / 2);
    };
    return Vertex{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, mid(a.r, b.r),      mid(a.g, b.g),
                  mid(a.b, b.b),      mid(a.a, b.a),      (a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f};
}

bool OutsideView(const Vertex& a, const Vertex& b, const Vertex& c, const Target& target) {
    return std::max({a.x, b.x, c.x}) < 0.0f || std::min({a.x, b.x, c.x}) > target.viewWidth ||
           std::max({a.y, b.y, c.y}) < 0.0f || std::min({a.y, b.y, c.y}) > target.viewHeight;
}

struct Cutter {
    const Target& target;
    std::vector<Vertex>& vertices;
    std::vector<int>& indices;

    void Add(const Vertex& a, const Vertex& b, const Vertex& c, int cuts) {
        if (OutsideView(a, b, c, target)) {
            return;
        }
        if (Fits(a, b, c, target)) {
            // Fresh corners, shared with no other piece: the renderer never takes two pieces for
            // one rectangle and copies it straight, which would ignore a turned picture.
            const auto base = static_cast<int>(vertices.size());
            vertices.insert(vertices.end(), {a, b, c});
            indices.insert(indices.end(), {base, base + 1, base + 2});
            return;
        }
        if (cuts == kMaxCuts) {
            return;
        }
        const Vertex ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
        Add(a, ab, ca, cuts + 1);
        Add(ab, b, bc, cuts + 1);
        Add(ca, bc, c, cuts + 1);
        Add(ab, bc, ca, cuts + 1);
    }
};

}  // namespace

bool Fits(const Vertex& a, const Vertex& b, const Vertex& c, const Target& target) {
    const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    const double scale = target.pixelScale;
    // Corners are counted in half pixels: four times the doubled area in pixels.
    const double halfPixelArea = std::fabs(cross) * scale * scale * 4.0;
    double texel = 0.0;
    for (const Vertex* p : {&a, &b, &c}) {
        texel = std::max({texel, std::fabs(static_cast<double>(p->u)) * target.textureWidth,
                          std::fabs(static_cast<double>(p->v)) * target.textureHeight});
    }
    // Written so that a corner that is not a number fails the test.
    return halfPixelArea * (texel + 1.0) < kLimit;
}

bool Split(const Vertex* vertices, const int* indices, uint32_t indexCount, const Target& target,
           std::vector<Vertex>& outVertices, std::vector<int>& outIndices) {
    outVertices.clear();
    outIndices.clear();
    const uint32_t triangles = indexCount / 3;
    const auto at = [&](uint32_t t, int k) -> const Vertex& {
        return vertices[indices[3 * t + k]];
    };
    uint32_t firstTooBig = 0;
    while (firstTooBig < triangles &&
           Fits(at(firstTooBig, 0), at(firstTooBig, 1), at(firstTooBig, 2), target)) {
        ++firstTooBig;
    }
    if (firstTooBig == triangles) {
        return false;
    }
    const int used = *std::max_element(indices, indices + 3 * triangles) + 1;
    outVertices.assign(vertices, vertices + used);
    outIndices.assign(indices, indices + 3 * firstTooBig);
    Cutter cutter{target, outVertices, outIndices};
    for (uint32_t t = firstTooBig; t < triangles; ++t) {
        if (Fits(at(t, 0), at(t, 1), at(t, 2), target)) {
            outIndices.insert(outIndices.end(), indices + 3 * t, indices + 3 * t + 3);
        } else {
            cutter.Add(at(t, 0), at(t, 1), at(t, 2), 0);
        }
    }
    return true;
}

}  // namespace platform::SoftwareTriangles
