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
    if (!(pixels > 1.0f)) {
        return 1;
    }
    constexpr float kStep = 1.189207f;  // 2^(1/4)
    float bucket = 8.0f;
    while (bucket < pixels && bucket < 8192.0f) {
        bucket *= kStep;
    }
    return static_cast<int>(std::ceil(bucket));
}

void FrameBuilder::AddQuad(const TextureRequest& texture, const Vec3 (&corners)[4],
                           const float (&u)[4], const float (&v)[4], Color tint) {
    // SDL's software renderer maps textures wider than about a thousand pixels wrongly across a
    // triangle: large pictures go down in pieces of at most kMaxPiece texture pixels.
    constexpr int kMaxPiece = 512;
    const int cols = std::max(1, (texture.width + kMaxPiece - 1) / kMaxPiece);
    const int rows = std::max(1, (texture.height + kMaxPiece - 1) / kMaxPiece);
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

void FrameBuilder::AddPiece(const TextureRequest& texture, const Vec3 (&corners)[4],
                            const float (&u)[4], const float (&v)[4], Color tint) {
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
        if (!_any) {
            _minX = _maxX = corners[i].x;
            _minY = _maxY = corners[i].y;
            _any = true;
        } else {
            _minX = std::min(_minX, corners[i].x);
            _maxX = std::max(_maxX, corners[i].x);
            _minY = std::min(_minY, corners[i].y);
            _maxY = std::max(_maxY, corners[i].y);
        }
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
