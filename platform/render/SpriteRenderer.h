// A sprite: an SVG picture with tint, flips and a simple, tiled or 9-sliced size.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Vec3.h"
#include "platform/render/Renderer.h"

namespace platform {

enum class DrawMode { SIMPLE, TILED, SLICED };

// Everything a template sets on a sprite, with defaults.
struct SpriteDef final {
    std::string sprite;
    Color color = Color::White();
    std::string layer = "Default";
    int order = 0;
    bool flipX = false;
    bool flipY = false;
    DrawMode drawMode = DrawMode::SIMPLE;
    Vec2 size{0.0f, 0.0f};  // world units; tiled and sliced modes only
};

class SpriteRenderer final : public Renderer {
public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(const SpriteDef& def);

    const std::string& Sprite() const { return _sprite; }
    void SetSprite(const std::string& name);
    Color GetColor() const { return _color; }
    void SetColor(Color c) { _color = c; }
    bool FlipX() const { return _flipX; }
    void SetFlipX(bool f) { _flipX = f; }
    bool FlipY() const { return _flipY; }
    void SetFlipY(bool f) { _flipY = f; }
    DrawMode GetDrawMode() const { return _drawMode; }
    void SetDrawMode(DrawMode m) { _drawMode = m; }
    // Drawing size in world units for tiled and sliced modes; simple mode uses the picture's own.
    Vec2 Size() const { return _size; }
    void SetSize(Vec2 s) { _size = s; }
    // The picture's own size in world units (its artboard).
    Vec2 NaturalSize() const;
    // A simple sprite's picture is rasterized this much larger than it is drawn: one that is
    // about to grow (a held die) keeps the one texture all the way.
    float RasterScale() const { return _rasterScale; }
    void SetRasterScale(float k) { _rasterScale = k; }

    // Pictures it will change to later in the scene (a mouth that opens), made ready with it.
    void SetLaterSprites(const std::vector<std::string>& names);

    void Emit(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit) override;
    void EmitAhead(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit,
                   bool hidden) override;

private:
    void EmitSimple(FrameBuilder& out, const Affine2D& m, float pixelsPerUnit);
    void EmitSliced(FrameBuilder& out, const Affine2D& m, float pixelsPerUnit);
    void EmitTiled(FrameBuilder& out, const Affine2D& m, float pixelsPerUnit);

    std::string _sprite;
    uint32_t _spriteId = 0;
    Color _color = Color::White();
    bool _flipX = false;
    bool _flipY = false;
    DrawMode _drawMode = DrawMode::SIMPLE;
    Vec2 _size{0.0f, 0.0f};
    float _rasterScale = 1.0f;
    std::vector<uint32_t> _laterIds;
};

}  // namespace platform
