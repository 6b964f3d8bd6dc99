// The browser build's running game, shared by its entry (WebMain.cpp) and the driver it offers
// the page (WebDriver.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/ReplayPlayer.h"
#include "app/Watcher.h"
#include "platform/Engine.h"
#include "platform/audio/web/WebAudioBackend.h"
#include "platform/core/DisplayPacing.h"
#include "platform/render/web/WebRenderDevice.h"

namespace app {

// With ?size the game is laid out for that screen, letterboxed into the page, as the desktop
// window is after a resize.
class FixedLayout final : public platform::RenderDevice {
public:
    FixedLayout(platform::WebRenderDevice& inner, int w, int h) : _inner(inner), _w(w), _h(h) {}
    int OutputWidth() const override { return _w; }
    int OutputHeight() const override { return _h; }
    platform::TextSize MeasureText(const std::string& f, int px, const std::string& t) override {
        return _inner.MeasureText(f, px, t);
    }
    void Submit(const platform::DrawList& list) override { _inner.Submit(list); }
    bool SaveScreenshot(const platform::DrawList& list, const std::string& path,
                        std::string& error) override {
        return _inner.SaveScreenshot(list, path, error);
    }
    void ReleaseTextures() override { _inner.ReleaseTextures(); }
    void StartScene(int scene, int width, int height) override {
        _inner.StartScene(scene, width, height);
    }
    platform::TextureMemory Textures() const override { return _inner.Textures(); }
    platform::RasterizationCounts Rasterizations() const override {
        return _inner.Rasterizations();
    }

private:
    platform::WebRenderDevice& _inner;
    int _w;
    int _h;
};

struct WebGame final {
    Options options;
    std::unique_ptr<platform::WebRenderDevice> device;
    std::unique_ptr<FixedLayout> fixedLayout;
    std::unique_ptr<platform::WebAudioBackend> audio;
    std::unique_ptr<platform::Engine> engine;
    std::optional<Autoplay> bot;
    // ?replay=: the record's moves made by touch, at ?speed= times the game's pace.
    std::optional<ReplayPlayer> replay;
    // The leaderboard screen's "Watch": a game played by itself in a folder in memory.
    Watcher watcher;
    double owed = 0.0;
    platform::DisplayPacer pacer;
    int framesSinceResize = -1;  // -1: no new size waiting for a layout
    bool started = false;
    bool warmed = false;  // the first game's code was run once ahead while the title idled
    bool runningScript = false;
};

WebGame& G();
// One trace line to the page's console (?trace=1).
void PrintTrace(const std::string& line);

}  // namespace app
