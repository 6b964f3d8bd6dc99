// Renderer bookkeeping and quad batching.
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"

namespace platform {
namespace {
uint64_t g_nextSequence = 1;

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

int PixelBucket(float pixels) {
    constexpr int kExact = 32;
    constexpr int kLargest = 8192;
    constexpr double kStepsPerDoubling = 24.0;
    if (!(pixels > 1.0f)) {
        return 1;
    }
    if (pixels <= static_cast<float>(kExact)) {
        return static_cast<int>(std::ceil(pixels));
    }
    if (pixels >= static_cast<float>(kLargest)) {
        return kLargest;
    }
    double step = std::ceil(kStepsPerDoubling * std::log2(pixels / kExact) - 1e-9);
    int bucket = 0;
    do {
        bucket = static_cast<int>(std::ceil(kExact * std::exp2(step / kStepsPerDoubling) - 1e-6));
        step += 1.0;
    } while (static_cast<float>(bucket) < pixels);
    return std::min(bucket, kLargest);
}

void FrameBuilder::AddQuad(const TextureRequest& texture, const Vec3 (&corners)[4],
                           const float (&u)[4], const float (&v)[4], Color tint) {
    // SDL's software renderer maps textures wider than about a thousand pixels wrongly across a
    // triangle: large pictures go down in pieces of at most kMaxPiece texture pixels.
    constexpr int kMaxPiece = 512;
    const int cols = std::max(1, (texture.TexelWidth() + kMaxPiece - 1) / kMaxPiece);
    const int rows = std::max(1, (texture.TexelHeight() + kMaxPiece - 1) / kMaxPiece);
    if (cols == 1 && rows == 1) {
        AddPiece(texture, corners, u, v, tint);
        return;
    }
    // The quad is a parallelogram: corners and texture coordinates are affine in (s, t).
    const auto at = [&](float sx, float ty) {
        return corners[0] + (corners[1] - corners[0]) * sx + (corners[3] - corners[0]) * ty;
    };
    const auto uvAt = [&](const float(&c)[4], float sx, float ty) {
        return c[0] + (c[1] - c[0]) * sx + (c[3] - c[0]) * ty;
    };
    for (int j = 0; j < rows; ++j) {
        const float t0 = static_cast<float>(j) / rows, t1 = static_cast<float>(j + 1) / rows;
        for (int i = 0; i < cols; ++i) {
            const float s0 = static_cast<float>(i) / cols, s1 = static_cast<float>(i + 1) / cols;
            const Vec3 pc[4] = {at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)};
            const float pu[4] = {uvAt(u, s0, t0), uvAt(u, s1, t0), uvAt(u, s1, t1),
                                 uvAt(u, s0, t1)};
            const float pv[4] = {uvAt(v, s0, t0), uvAt(v, s1, t0), uvAt(v, s1, t1),
                                 uvAt(v, s0, t1)};
            AddPiece(texture, pc, pu, pv, tint);
        }
    }
}

void FrameBuilder::AddPicture(const TextureRequest& texture, const Vec3 (&corners)[4],
                              const float (&u)[4], const float (&v)[4], Color tint) {
    const float screenW = static_cast<float>(_list.width),
                screenH = static_cast<float>(_list.height);
    const auto texW = static_cast<float>(texture.width), texH = static_cast<float>(texture.height);
    const bool large = texW * texH > 1.5f * screenW * screenH;
    // u must run along the bottom edge only and v along the side only.
    const bool axisAligned = u[3] == u[0] && u[2] == u[1] && v[1] == v[0] && v[2] == v[3] &&
                             u[1] != u[0] && v[3] != v[0];
    const Vec3 a = corners[1] - corners[0], b = corners[3] - corners[0];
    const float det = a.x * b.y - a.y * b.x;
    if (texture.kind != TextureRequest::Kind::Sprite || texture.Cropped() || !large ||
        !axisAligned || std::fabs(det) < 1e-3f) {
        AddQuad(texture, corners, u, v, tint);
        return;
    }
    // The screen's corners in the quad's own coordinates (s along the bottom edge, t up the side).
    float sLo = 1.0f, sHi = 0.0f, tLo = 1.0f, tHi = 0.0f;
    for (const auto& [px, py] : {std::pair{0.0f, 0.0f}, std::pair{screenW, 0.0f},
                                 std::pair{screenW, screenH}, std::pair{0.0f, screenH}}) {
        const float dx = px - corners[0].x, dy = py - corners[0].y;
        const float s = (dx * b.y - dy * b.x) / det, t = (a.x * dy - a.y * dx) / det;
        sLo = std::min(sLo, s);
        sHi = std::max(sHi, s);
        tLo = std::min(tLo, t);
        tHi = std::max(tHi, t);
    }
    sLo = std::max(sLo, 0.0f);
    sHi = std::min(sHi, 1.0f);
    tLo = std::max(tLo, 0.0f);
    tHi = std::min(tHi, 1.0f);
    if (!(sLo < sHi && tLo < tHi)) {
        AddQuad(texture, corners, u, v, tint);  // wholly off screen: left out there
        return;
    }
    // The visible texture pixels, widened to the grid.
    const auto span = [](float lo, float hi, float f0, float f1, float size, int& from, int& to) {
        const float c0 = (f0 + (f1 - f0) * lo) * size, c1 = (f0 + (f1 - f0) * hi) * size;
        const float grid = std::max(1.0f, std::ceil(size / 64.0f));
        from = static_cast<int>(std::max(0.0f, std::floor(std::min(c0, c1) / grid) * grid));
        to = static_cast<int>(std::min(size, std::ceil(std::max(c0, c1) / grid) * grid));
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    span(sLo, sHi, u[0], u[1], texW, x0, x1);
    span(tLo, tHi, v[0], v[3], texH, y0, y1);
    if (x1 <= x0 || y1 <= y0 ||
        (x0 == 0 && y0 == 0 && x1 == texture.width && y1 == texture.height)) {
        AddQuad(texture, corners, u, v, tint);
        return;
    }
    TextureRequest part = texture;
    part.cropX = x0;
    part.cropY = y0;
    part.cropWidth = x1 - x0;
    part.cropHeight = y1 - y0;
    // Back from texture pixels to the quad's coordinates: the piece of the quad the crop covers.
    const auto along = [](float texel, float size, float f0, float f1) {
        return (texel / size - f0) / (f1 - f0);
    };
    float s0 = along(static_cast<float>(x0), texW, u[0], u[1]);
    float s1 = along(static_cast<float>(x1), texW, u[0], u[1]);
    float t0 = along(static_cast<float>(y0), texH, v[0], v[3]);
    float t1 = along(static_cast<float>(y1), texH, v[0], v[3]);
    // Flipped texture coordinates give the range backwards: keep the quad's own corner order.
    if (s1 < s0) {
        std::swap(s0, s1);
    }
    if (t1 < t0) {
        std::swap(t0, t1);
    }
    const auto at = [&](float s, float t) { return corners[0] + a * s + b * t; };
    const Vec3 pc[4] = {at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)};
    // Held to 0..1: a rounding step below 0 makes SDL's software renderer drop the triangle.
    const auto cu = [&](float s) {
        return std::clamp(((u[0] + (u[1] - u[0]) * s) * texW - static_cast<float>(x0)) /
                              static_cast<float>(part.cropWidth),
                          0.0f, 1.0f);
    };
    const auto cv = [&](float t) {
        return std::clamp(((v[0] + (v[3] - v[0]) * t) * texH - static_cast<float>(y0)) /
                              static_cast<float>(part.cropHeight),
                          0.0f, 1.0f);
    };
    const float pu[4] = {cu(s0), cu(s1), cu(s1), cu(s0)};
    const float pv[4] = {cv(t0), cv(t0), cv(t1), cv(t1)};
    AddQuad(part, pc, pu, pv, tint);
}

void FrameBuilder::AddPiece(const TextureRequest& texture, const Vec3 (&corners)[4],
                            const float (&u)[4], const float (&v)[4], Color tint) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec3& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    if (!_any) {
        _minX = minX;
        _maxX = maxX;
        _minY = minY;
        _maxY = maxY;
        _any = true;
    } else {
        _minX = std::min(_minX, minX);
        _maxX = std::max(_maxX, maxX);
        _minY = std::min(_minY, minY);
        _maxY = std::max(_maxY, maxY);
    }
    const bool sized = _list.width > 0 && _list.height > 0;
    if (sized && (maxX < 0.0f || maxY < 0.0f || minX > static_cast<float>(_list.width) ||
                  minY > static_cast<float>(_list.height))) {
        return;  // off screen: neither drawn nor rasterized
    }
    const auto base = static_cast<int>(_list.vertices.size());
    const uint8_t r = ToByte(tint.r), g = ToByte(tint.g), b = ToByte(tint.b), a = ToByte(tint.a);
    // SDL's software renderer copies an axis-aligned quad as a plain rectangle and then ignores a
    // picture turned by a quarter: nudge such a quad off the pixel grid so it is drawn as
    // triangles. A hundredth of a pixel shows nowhere.
    const float ex = corners[1].x - corners[0].x, ey = corners[1].y - corners[0].y;
    const float nudge = std::fabs(ex) < 1e-3f * std::fabs(ey) ? 0.01f : 0.0f;
    for (int i = 0; i < 4; ++i) {
        _list.vertices.push_back(
            Vertex{corners[i].x + (i == 0 ? nudge : 0.0f), corners[i].y, r, g, b, a, u[i], v[i]});
    }
    const auto first = static_cast<uint32_t>(_list.indices.size());
    for (const int i : {0, 1, 2, 0, 2, 3}) {
        _list.indices.push_back(base + i);
    }
    if (!_list.batches.empty() && _list.batches.back().texture == texture) {
        _list.batches.back().indexCount += 6;
    } else {
        _list.batches.push_back(DrawBatch{texture, first, 6});
    }
}

bool FrameBuilder::TakeBounds(float& minX, float& minY, float& maxX, float& maxY) {
    const bool any = _any;
    minX = _minX;
    minY = _minY;
    maxX = _maxX;
    maxY = _maxY;
    _any = false;
    return any;
}

Renderer::Renderer() : _sequence(g_nextSequence++) {
    RenderSystem::Register(this);
}

Renderer::~Renderer() {
    RenderSystem::Unregister(this);
}

void Renderer::SetSortingLayer(std::string layer) {
    if (!SortingLayers::Exists(layer)) {
        Log::Line("unknown sorting layer \"" + layer + "\"; drawing on Default");
    }
    _layerIndex = SortingLayers::IndexOf(layer);
    _sortingLayer = std::move(layer);
}

}  // namespace platform
