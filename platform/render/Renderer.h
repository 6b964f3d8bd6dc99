// The base of everything drawn: sorting layer and order, and the geometry a renderer emits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Color.h"
#include "platform/render/DrawList.h"
#include "platform/render/SortingLayers.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace platform {

// Collects the frame's quads into batches. Quads wholly outside the list's width x height are
// left out (they still count for the bounds), so nothing off screen is drawn or rasterized.
class FrameBuilder final {
public:
    explicit FrameBuilder(DrawList& list) : _list(list) {}
    // Corners in screen pixels and texture coordinates, in the order
    // bottom-left, bottom-right, top-right, top-left.
    void AddQuad(const TextureRequest& texture, const Vec3 (&corners)[4], const float (&u)[4],
                 const float (&v)[4], Color tint);
    // A quad that shows the whole of its picture (u along one edge, v along the other). A picture
    // of half as many pixels again as the screen asks for just the part of it on screen, widened
    // to 64ths of the picture so a slow zoom reuses it. A picture of about the screen's size (a
    // curtain sliding across) keeps its one texture.
    void AddPicture(const TextureRequest& texture, const Vec3 (&corners)[4], const float (&u)[4],
                    const float (&v)[4], Color tint);
    // Pixel bounds of everything added since the last call (for visibility).
    bool TakeBounds(float& minX, float& minY, float& maxX, float& maxY);

private:
    void AddPiece(const TextureRequest& texture, const Vec3 (&corners)[4], const float (&u)[4],
                  const float (&v)[4], Color tint);

    DrawList& _list;
    float _minX = 0, _minY = 0, _maxX = 0, _maxY = 0;
    bool _any = false;
};

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    const std::string& SortingLayer() const { return _sortingLayer; }
    void SetSortingLayer(std::string layer);
    int SortingLayerIndex() const { return _layerIndex; }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    uint64_t Sequence() const { return _sequence; }

    // Appends this renderer's quads; `toScreen` maps world units to pixels.
    virtual void Emit(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit) = 0;

    // Visibility bookkeeping for OnBecameInvisible.
    bool WasVisible() const { return _wasVisible; }
    void SetWasVisible(bool visible) { _wasVisible = visible; }

private:
    std::string _sortingLayer = "Default";
    int _layerIndex = 1;
    int _sortingOrder = 0;
    uint64_t _sequence;
    bool _wasVisible = false;
};

// Rasterization sizes: whole pixels up to 32, then rounded up in steps of 2^(1/24), so a side is
// never more than 3 % (plus the rounding pixel) larger than drawn, and a sprite that scales every
// frame still reuses its textures for a few frames at a time. At most 8192.
int PixelBucket(float pixels);

}  // namespace platform
