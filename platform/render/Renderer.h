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
    // bottom-left, bottom-right, top-right, top-left. A picture larger than the cap below is
    // asked for at the cap.
    void AddQuad(const TextureRequest& texture, const Vec3 (&corners)[4], const float (&u)[4],
                 const float (&v)[4], Color tint);
    // Names a picture for the device to keep a blank texture of its size ready (DrawList::spares).
    void AddSpare(const TextureRequest& texture) { _list.spares.push_back(texture); }
    // Pixel bounds of everything added since the last call (for visibility).
    bool TakeBounds(float& minX, float& minY, float& maxX, float& maxY);

    // A picture is never rasterized larger than this many screens: a backdrop drawn larger (a
    // zoom, a sheet that overhangs the screen to hide a shake's edges) is made whole at that size
    // and magnified, so no motion of it asks for another texture.
    static constexpr double kLargestInScreens = 2.0;

private:
    TextureRequest Capped(const TextureRequest& texture) const;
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
    // Appends, as it would draw them now, the pictures this renderer will show that the frame
    // does not (it is `hidden`, or it will change its picture), for a scene's first frame to
    // name them so a device makes them ready ahead. Nothing by default: a line of text is made
    // when it is shown.
    virtual void EmitAhead(FrameBuilder& out, const Affine2D& toScreen, float pixelsPerUnit,
                           bool hidden) {
        (void)out;
        (void)toScreen;
        (void)pixelsPerUnit;
        (void)hidden;
    }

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

// Text sizes: whole pixels up to 32, then rounded up in steps of 2^(1/24), so a line is never
// more than 3 % (plus the rounding pixel) larger than drawn. At most 8192.
int PixelBucket(float pixels);
// Picture sizes: at least 32 (a speck of dust or a shard turned edge-on is drawn from a small
// texture of its own shape, not one per size), then rounded up in steps of 2^(1/4) (a side at
// most 19 % larger than drawn), so a sprite drawn at many sizes needs a few textures, each of
// which also draws everything down to a quarter of its size. At most 8192.
int PictureBucket(float pixels);

}  // namespace platform
