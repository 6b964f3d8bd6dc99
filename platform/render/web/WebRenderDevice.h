// The browser's render device: WebGL 2 (WebGL 1 where 2 is missing) drawing the same DrawList as
// the SDL device. Sprites are the game's SVG files rasterized by the browser at the requested
// size; text is drawn by the 2D canvas in the same fonts, and measured by it.
#pragma once

#include <memory>
#include <string>

#include "platform/render/RenderDevice.h"

namespace platform {

class WebRenderDevice final : public RenderDevice {
public:
    // Draws into the page's <canvas id="canvas">; null (with `error` set) without WebGL.
    // Its shaders go on compiling after it returns: FinishSetup, before the first frame, says
    // whether they could be (false, with `error` set, when not), waiting for them if need be;
    // SetupDone is false while the browser says they are still being compiled.
    static std::unique_ptr<WebRenderDevice> Create(std::string& error);
    ~WebRenderDevice() override;
    bool SetupDone();
    bool FinishSetup(std::string& error);

    // Gives the canvas the page's CSS size times the device pixel ratio; true when that changed.
    bool FitCanvas();
    // The canvas's size in CSS pixels, kept up to date by a resize observer (reading it from the
    // page would make the browser lay the page out first).
    static void CssSize(double& width, double& height);
    int OutputWidth() const override;
    int OutputHeight() const override;
    TextSize MeasureText(const std::string& fontFile, int pixelSize,
                         const std::string& text) override;
    // Draws a frame, giving the making of its new pictures a few milliseconds. A picture not made
    // yet is drawn from its nearest size made. Until the scene's first frame is drawn, a frame
    // with a picture that has none is not drawn (the canvas keeps the one before) and is held to
    // be drawn later; after it, such a picture is made on the frame.
    void Submit(const DrawList& list) override;
    // The last frame submitted was drawn.
    bool Drawn() const;
    // It was not, and is held until its pictures are made.
    bool Waiting() const;
    // Makes pictures for about `budgetMs` (those a held frame waits for first); false when there
    // was none it could make (none queued, or none decoded yet).
    bool MakePictures(double budgetMs);
    // Draws the held frame if its pictures are made now.
    void DrawHeld();
    // Keeps the frame as a PNG data address for the page (and writes it to `path`).
    bool SaveScreenshot(const DrawList& list, const std::string& path, std::string& error) override;
    void ReleaseTextures() override;
    void StartScene(int scene, int width, int height) override;
    TextureMemory Textures() const override;
    RasterizationCounts Rasterizations() const override;

    // Canvas pixels to the layout's pixels (the layout is letterboxed into the canvas).
    void CanvasToLayout(float& x, float& y) const;
    void LayoutToCanvas(float& x, float& y) const;
    // "WebGL 2" or "WebGL 1".
    std::string ApiName() const;

    struct Impl;

private:
    explicit WebRenderDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform
