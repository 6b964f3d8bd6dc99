// Sprite geometry: one quad in simple mode, a grid of quads when tiled or 9-sliced.
#include "platform/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Assets.h"
#include "platform/scene/GameObject.h"

namespace platform {
namespace {

float Length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Pixels per world unit along the object's own x and y axes.
Vec2 AxisScale(const Affine2D& m) {
    return {Length(m.ApplyVector({1.0f, 0.0f})), Length(m.ApplyVector({0.0f, 1.0f}))};
}

// The picture rasterized at `width` x `height` world units as they are drawn, at the picture's
// own detail, each side rounded up to its own bucket; a plain sheet at the smallest size, however
// large it is drawn.
TextureRequest Request(uint32_t id, float width, float height, Vec2 scale) {
    const SpriteInfo& info = Assets::Sprite(id);
    if (info.plain) {
        return {TextureRequest::Kind::Sprite, id, PictureBucket(0.0f), PictureBucket(0.0f)};
    }
    return {TextureRequest::Kind::Sprite, id, PictureBucket(width * scale.x * info.detail[0]),
            PictureBucket(height * scale.y * info.detail[1])};
}

}  // namespace

SpriteRenderer::SpriteRenderer(const SpriteDef& def)
    : _color(def.color),
      _flipX(def.flipX),
      _flipY(def.flipY),
      _drawMode(def.drawMode),
      _size(def.size) {
    SetSprite(def.sprite);
    SetSortingLayer(def.layer);
    SetSortingOrder(def.order);
}

void SpriteRenderer::SetSprite(const std::string& name) {
    if (name == _sprite) {
        return;
    }
    _sprite = name;
    _spriteId = Assets::SpriteId(name);
}

Vec2 SpriteRenderer::NaturalSize() const {
    const SpriteInfo& info = Assets::Sprite(_spriteId);
    return {info.width, info.height};
}

void SpriteRenderer::SetLaterSprites(const std::vector<std::string>& names) {
    _laterIds.clear();
    for (const std::string& name : names) {
        _laterIds.push_back(Assets::SpriteId(name));
    }
}

void SpriteRenderer::EmitAhead(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit,
                               bool hidden) {
    // Drawn opaque: a picture waiting to fade in is made all the same.
    const Color color = _color;
    const uint32_t id = _spriteId;
    _color.a = 1.0f;
    if (hidden) {
        Emit(out, toScreen, pixelsPerUnit);
    }
    for (const uint32_t later : _laterIds) {
        _spriteId = later;
        Emit(out, toScreen, pixelsPerUnit);
    }
    _spriteId = id;
    _color = color;
}

void SpriteRenderer::Emit(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit) {
    if (_spriteId == 0 || !Assets::Sprite(_spriteId).loaded || _color.a <= 0.0f) {
        return;
    }
    const Affine2D m = toScreen * GetTransform().LocalToWorld();
    switch (_drawMode) {
        case DrawMode::SIMPLE:
            EmitSimple(out, m, pixelsPerUnit);
            break;
        case DrawMode::SLICED:
            EmitSliced(out, m, pixelsPerUnit);
            break;
        case DrawMode::TILED:
            EmitTiled(out, m, pixelsPerUnit);
            break;
    }
}

void SpriteRenderer::EmitSimple(FrameBuilder& out, const Affine2D& m, float) {
    const SpriteInfo& info = Assets::Sprite(_spriteId);
    const float hw = info.width * 0.5f, hh = info.height * 0.5f;
    const Vec3 corners[4] = {m.Apply({-hw, -hh}), m.Apply({hw, -hh}), m.Apply({hw, hh}),
                             m.Apply({-hw, hh})};
    const float u0 = _flipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
    const float vBottom = _flipY ? 0.0f : 1.0f, vTop = 1.0f - vBottom;
    const Vec2 scale = AxisScale(m);
    out.AddQuad(Request(_spriteId, info.width, info.height,
                        {scale.x * _rasterScale, scale.y * _rasterScale}),
                corners, {u0, u1, u1, u0}, {vBottom, vBottom, vTop, vTop}, _color);
}

void SpriteRenderer::EmitSliced(FrameBuilder& out, const Affine2D& m, float) {
    const SpriteInfo& info = Assets::Sprite(_spriteId);
    const Vec2 size = (_size.x > 0.0f && _size.y > 0.0f) ? _size : NaturalSize();
    // A flipped picture shows its own right border on the left (and its top at the bottom).
    const float srcLeft = info.border[0], srcTop = info.border[1], srcRight = info.border[2],
                srcBottom = info.border[3];
    float left = _flipX ? srcRight : srcLeft, right = _flipX ? srcLeft : srcRight;
    float bottom = _flipY ? srcTop : srcBottom, top = _flipY ? srcBottom : srcTop;
    const float us0[4] = {0.0f, left / info.width, 1.0f - right / info.width, 1.0f};
    const float vs0[4] = {1.0f, 1.0f - bottom / info.height, top / info.height, 0.0f};
    // Borders wider than the size shrink in proportion, as corners must never overlap.
    if (left + right > size.x && left + right > 0.0f) {
        const float k = size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > size.y && top + bottom > 0.0f) {
        const float k = size.y / (top + bottom);
        top *= k;
        bottom *= k;
    }
    const float xs[4] = {-size.x * 0.5f, -size.x * 0.5f + left, size.x * 0.5f - right,
                         size.x * 0.5f};
    const float ys[4] = {-size.y * 0.5f, -size.y * 0.5f + bottom, size.y * 0.5f - top,
                         size.y * 0.5f};
    float us[4], vs[4];
    for (int i = 0; i < 4; ++i) {
        us[i] = _flipX ? 1.0f - us0[i] : us0[i];
        vs[i] = _flipY ? 1.0f - vs0[i] : vs0[i];
    }
    // The borders are drawn at the picture's own scale (or shrunk with the panel); along an axis
    // without borders the whole picture stretches to the size.
    const float shrinkX = srcLeft + srcRight > 0.0f ? (left + right) / (srcLeft + srcRight) : 0.0f;
    const float shrinkY = srcTop + srcBottom > 0.0f ? (top + bottom) / (srcTop + srcBottom) : 0.0f;
    const TextureRequest request =
        Request(_spriteId, shrinkX > 0.0f ? info.width * shrinkX : size.x,
                shrinkY > 0.0f ? info.height * shrinkY : size.y, AxisScale(m));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) {
                continue;
            }
            const Vec3 corners[4] = {m.Apply({xs[i], ys[j]}), m.Apply({xs[i + 1], ys[j]}),
                                     m.Apply({xs[i + 1], ys[j + 1]}), m.Apply({xs[i], ys[j + 1]})};
            out.AddQuad(request, corners, {us[i], us[i + 1], us[i + 1], us[i]},
                        {vs[j], vs[j], vs[j + 1], vs[j + 1]}, _color);
        }
    }
}

void SpriteRenderer::EmitTiled(FrameBuilder& out, const Affine2D& m, float) {
    const SpriteInfo& info = Assets::Sprite(_spriteId);
    const Vec2 size = (_size.x > 0.0f && _size.y > 0.0f) ? _size : NaturalSize();
    const TextureRequest request = Request(_spriteId, info.width, info.height, AxisScale(m));
    constexpr double kMaxTiles = 4096.0;
    // Counted in double: a huge size must neither overflow the conversion nor draw a part.
    const double colCount = std::ceil(static_cast<double>(size.x / info.width) - 1e-4);
    const double rowCount = std::ceil(static_cast<double>(size.y / info.height) - 1e-4);
    if (!(colCount * rowCount <= kMaxTiles)) {
        return;  // a size this large is a mistake in the scene data, not a picture
    }
    const int cols = static_cast<int>(colCount);
    const int rows = static_cast<int>(rowCount);
    // Tiles start at the bottom-left corner; the last row and column are cut to fit.
    for (int j = 0; j < rows; ++j) {
        const float y0 = -size.y * 0.5f + static_cast<float>(j) * info.height;
        const float y1 = std::min(y0 + info.height, size.y * 0.5f);
        const float vCut = 1.0f - (y1 - y0) / info.height;
        for (int i = 0; i < cols; ++i) {
            const float x0 = -size.x * 0.5f + static_cast<float>(i) * info.width;
            const float x1 = std::min(x0 + info.width, size.x * 0.5f);
            const float uCut = (x1 - x0) / info.width;
            float u0 = 0.0f, u1 = uCut, vb = 1.0f, vt = vCut;
            if (_flipX) {
                u0 = 1.0f;
                u1 = 1.0f - uCut;
            }
            if (_flipY) {
                vb = 0.0f;
                vt = 1.0f - vCut;
            }
            const Vec3 corners[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}),
                                     m.Apply({x0, y1})};
            out.AddQuad(request, corners, {u0, u1, u1, u0}, {vb, vb, vt, vt}, _color);
        }
    }
}

}  // namespace platform
