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

namespace {
int Bucket(float pixels, int kExact, double kStepsPerDoubling) {
    constexpr int kLargest = 8192;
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
}  // namespace

int PixelBucket(float pixels) {
    return Bucket(pixels, 32, 24.0);
}

int PictureBucket(float pixels) {
    constexpr int kSmallest = 32;
    return std::max(kSmallest, Bucket(pixels, kSmallest, 4.0));
}

void FrameBuilder::AddQuad(const TextureRequest& request, const Vec3 (&corners)[4],
                           const float (&u)[4], const float (&v)[4], Color tint) {
    const TextureRequest texture = Capped(request);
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

TextureRequest FrameBuilder::Capped(const TextureRequest& texture) const {
    if (texture.kind != TextureRequest::Kind::Sprite || texture.Cropped() || _list.width <= 0 ||
        _list.height <= 0) {
        return texture;
    }
    const double cap = kLargestInScreens * static_cast<double>(_list.width) * _list.height;
    const double area = static_cast<double>(texture.width) * texture.height;
    if (area <= cap) {
        return texture;
    }
    // From the shape alone, so a zoom that passes through many sizes above the cap keeps one.
    const double aspect = static_cast<double>(texture.width) / texture.height;
    TextureRequest capped = texture;
    capped.height = std::max(1, static_cast<int>(std::floor(std::sqrt(cap / aspect))));
    capped.width = std::max(1, static_cast<int>(std::floor(capped.height * aspect)));
    return capped;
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
        // Off screen: neither drawn nor rasterized, only named for a device to make ready.
        if (_list.offScreen.empty() || !(_list.offScreen.back() == texture)) {
            _list.offScreen.push_back(texture);
        }
        return;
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
