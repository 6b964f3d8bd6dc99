// What the engine needs of a drawing backend. The SDL device serves both the window and the
// headless software renderer, so the game cannot tell them apart.
#pragma once

#include <cstddef>
#include <string>

#include "platform/render/DrawList.h"

namespace platform {

struct TextSize final {
    int width = 0;
    int height = 0;
};

// The textures a device holds now: their count and their pixels' bytes (four a pixel).
struct TextureMemory final {
    size_t bytes = 0;
    int count = 0;
};

// Pictures rasterized into textures: SVG sprites and text lines.
struct TextureRasterizations final {
    int sprites = 0;
    int texts = 0;
};

// What a device has rasterized since it started: ahead (a scene's load) and for a frame, and
// the distinct sprite pictures the current scene has asked for.
struct RasterizationCounts final {
    TextureRasterizations ahead;
    TextureRasterizations onFrame;
    int distinctSprites = 0;
    size_t uploadedBytes = 0;  // pixels handed to the GPU for pictures made off the frame
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // The pixel size of the output as it is now (the window may have been resized).
    virtual int OutputWidth() const = 0;
    virtual int OutputHeight() const = 0;
    // The size of one line of text in pixels for a font file at a pixel size.
    virtual TextSize MeasureText(const std::string& fontFile, int pixelSize,
                                 const std::string& text) = 0;
    // Draws and presents a frame.
    virtual void Submit(const DrawList& list) = 0;
    // Writes the last submitted frame as PNG; false with why (one line) on failure.
    virtual bool SaveScreenshot(const DrawList& list, const std::string& path,
                                std::string& error) = 0;
    // Whether a request draws in the next frame without anything rasterized on it. A device
    // that makes pictures off the frame starts making this one and says false until it is in;
    // the caller then draws what it drew before (a text's last line made) or nothing.
    virtual bool Ready(const TextureRequest& request) {
        (void)request;
        return true;
    }
    // What asked for a request shows it no more (a popup gone with its words): a device may let
    // its texture go now instead of once it has sat idle, free for the next picture to take up.
    virtual void LetGo(const TextureRequest& request) { (void)request; }
    // Drops cached textures (a new scene rasterizes what it needs at its own size).
    virtual void ReleaseTextures() = 0;
    // A scene was loaded and laid out at width x height: the last scene's textures go and the
    // ones this scene held at the end of its last visit at this size are made now, ahead of its
    // first frame.
    virtual void StartScene(int scene, int width, int height) {
        (void)scene;
        (void)width;
        (void)height;
        ReleaseTextures();
    }
    // What is resident now, for benchmarks; a device that does not count says nothing.
    virtual TextureMemory Textures() const { return {}; }
    virtual RasterizationCounts Rasterizations() const { return {}; }
};

// The device the engine draws with; null when nothing draws (pure logic tests).
namespace Render {
void SetDevice(RenderDevice* device);
RenderDevice* Device();
}  // namespace Render

}  // namespace platform
