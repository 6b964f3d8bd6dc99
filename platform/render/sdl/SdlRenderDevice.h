// The SDL render device: a window with an accelerated renderer, or (headless) SDL's software
// renderer drawing into a surface. Both rasterize SVG sprites and text the same way.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/RenderDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace platform {

struct WindowOptions final {
    std::string title = "Ozrith";
    int width = 540;
    int height = 1170;
    bool fullscreen = false;
    bool hidden = false;  // an offscreen window for benchmarks
};

class SdlRenderDevice final : public RenderDevice {
public:
    // A resizable window with vsync; null (and `error` set) when there is no display.
    static std::unique_ptr<SdlRenderDevice> CreateWindowed(const WindowOptions& options,
                                                           std::string& error);
    // No window: the software renderer into a surface of this size.
    static std::unique_ptr<SdlRenderDevice> CreateHeadless(int width, int height,
                                                           std::string& error);
    ~SdlRenderDevice() override;

    int OutputWidth() const override;
    int OutputHeight() const override;
    TextSize MeasureText(const std::string& fontFile, int pixelSize,
                         const std::string& text) override;
    void Submit(const DrawList& list) override;
    bool SaveScreenshot(const DrawList& list, const std::string& path, std::string& error) override;
    bool Ready(const TextureRequest& request) override;
    void LetGo(const TextureRequest& request) override;
    void ReleaseTextures() override;
    void StartScene(int scene, int width, int height) override;
    TextureMemory Textures() const override;
    RasterizationCounts Rasterizations() const override;

    // The textures resident now with their bytes (benchmarks name what holds the memory).
    std::vector<std::pair<TextureRequest, size_t>> ResidentTextures() const;
    // The textures the last frame created for pictures made off the frame (benchmarks).
    const std::vector<TextureRequest>& CreatedLastFrame() const;

    SDL_Window* Window() const;
    SDL_Renderer* NativeRenderer() const;
    // The renderer's name ("opengl", "software", ...), for logs and benchmarks.
    std::string RendererName() const;
    // Whether presenting waits for the display's refresh.
    bool VSync() const;

private:
    struct Impl;
    explicit SdlRenderDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform
