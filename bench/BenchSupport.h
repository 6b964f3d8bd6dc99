// What the game benchmarks share: a data folder and services for the real game, a device that can
// stop presenting while the game is brought to the moment measured, the wait for the GPU, and the
// raw side: the same quads drawn straight through SDL with textures rasterized by hand.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/GameSeed.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/sdl/SdlRenderDevice.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"

namespace bench {

// SDL on the offscreen driver with no sound (a caller's own choice of driver still wins), and
// the assets the build staged for the benchmarks; false, with a line on stderr, when SDL fails.
inline bool StartSdl(Uint32 subsystems) {
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(subsystems) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    platform::Assets::SetRoot(OZRITH_BENCH_ASSETS);
    return true;
}

// The data folders this process made, removed when it ends (or, in a forked child that leaves
// with _exit, by RemoveGameFolders).
inline std::vector<std::filesystem::path>& GameFolders() {
    struct Folders final {
        std::vector<std::filesystem::path> made;
        ~Folders() {
            for (const auto& f : made) {
                std::error_code ignored;
                std::filesystem::remove_all(f, ignored);
            }
        }
    };
    static Folders folders;
    return folders.made;
}

inline void RemoveGameFolders() {
    for (const auto& f : GameFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(f, ignored);
    }
    GameFolders().clear();
}

// A fresh data folder and the desktop services, as the game has them at launch, with `seed` for
// the effects and for the dice of the first game (each later game the next number), as
// `--seed` gives them: without it every run would play another game. The folder is the run's
// own (a unique name, made exclusively): benchmarks run side by side on one machine, and a
// fixed name let one run's fresh start delete the folder another was playing in.
inline void PrepareGame(const std::string& folderName, uint64_t seed = 7) {
    platform::Log::SetQuiet(true);
    std::string pattern = (std::filesystem::temp_directory_path() / (folderName + "-XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a data folder from %s\n", pattern.c_str());
        std::exit(1);
    }
    const std::filesystem::path folder = pattern;
    GameFolders().push_back(folder);
    platform::Storage::SetDataPath(folder.string());
    platform::Services::Install(platform::MakeDesktopServices({.dataFolder = folder.string()}));
    platform::Random::Seed(seed);
    GameSeed::Set(seed);
}

// CPU seconds of the whole process (the GL driver's threads included) so far.
inline double ProcessCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Reading one pixel waits for the GPU to finish the frame, so a frame is timed whole.
inline void FinishFrame(SDL_Renderer* renderer) {
    const SDL_Rect one{0, 0, 1, 1};
    Uint32 pixel = 0;
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    asm volatile("" : : "r"(pixel) : "memory");
}

// Forwards to a real device; presenting can be switched off (the frames still run and are built),
// and every submitted frame and every scene's release can be watched.
class TappedDevice final : public platform::RenderDevice {
public:
    explicit TappedDevice(platform::RenderDevice& device) : _device(device) {}
    bool presenting = true;
    std::function<void(const platform::DrawList&)> onSubmit;
    std::function<void()> beforeRelease;

    int OutputWidth() const override { return _device.OutputWidth(); }
    int OutputHeight() const override { return _device.OutputHeight(); }
    platform::TextSize MeasureText(const std::string& fontFile, int pixelSize,
                                   const std::string& text) override {
        return _device.MeasureText(fontFile, pixelSize, text);
    }
    void Submit(const platform::DrawList& list) override {
        if (presenting) {
            _device.Submit(list);
            if (onSubmit) {
                onSubmit(list);
            }
        }
    }
    bool SaveScreenshot(const platform::DrawList& list, const std::string& path,
                        std::string& error) override {
        return _device.SaveScreenshot(list, path, error);
    }
    bool Ready(const platform::TextureRequest& request) override { return _device.Ready(request); }
    void LetGo(const platform::TextureRequest& request) override { _device.LetGo(request); }
    void ReleaseTextures() override {
        if (beforeRelease) {
            beforeRelease();
        }
        _device.ReleaseTextures();
    }
    void StartScene(int scene, int width, int height) override {
        if (beforeRelease) {
            beforeRelease();
        }
        _device.StartScene(scene, width, height);
    }
    platform::TextureMemory Textures() const override { return _device.Textures(); }
    platform::RasterizationCounts Rasterizations() const override {
        return _device.Rasterizations();
    }

private:
    platform::RenderDevice& _device;
};

// An offscreen OpenGL window of the given size; null (with `error`) without one.
inline std::unique_ptr<platform::SdlRenderDevice> OffscreenDevice(int width, int height,
                                                                  std::string& error) {
    return platform::SdlRenderDevice::CreateWindowed(
        {.width = width, .height = height, .hidden = true}, error);
}

// The raw side: a frame's quads straight through SDL_RenderGeometry, one call per batch, with
// textures rasterized up front from the same SVG text and fonts at the same sizes.
class RawDrawing final {
public:
    explicit RawDrawing(SDL_Renderer* renderer) : _renderer(renderer) {}
    ~RawDrawing() {
        for (auto& [_, t] : _textures) {
            if (t != nullptr) {
                SDL_DestroyTexture(t);
            }
        }
        for (auto& [_, f] : _fonts) {
            TTF_CloseFont(f);
        }
    }
    RawDrawing(const RawDrawing&) = delete;
    RawDrawing& operator=(const RawDrawing&) = delete;

    // Rasterizes and uploads every texture the list names.
    void Prepare(const platform::DrawList& list) {
        for (const platform::DrawBatch& b : list.batches) {
            const auto key = Key(b.texture);
            if (_textures.count(key) == 0) {
                _textures[key] = Rasterize(b.texture);
            }
        }
    }

    void Draw(const platform::DrawList& list) {
        if (list.width != _logicalW || list.height != _logicalH) {
            _logicalW = list.width;
            _logicalH = list.height;
            SDL_RenderSetLogicalSize(_renderer, _logicalW, _logicalH);
        }
        const auto byte = [](float v) {
            return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255);
        };
        SDL_SetRenderDrawColor(_renderer, byte(list.clear.r), byte(list.clear.g),
                               byte(list.clear.b), 255);
        SDL_RenderClear(_renderer);
        const auto* vertices = reinterpret_cast<const SDL_Vertex*>(list.vertices.data());
        for (const platform::DrawBatch& b : list.batches) {
            SDL_Texture* texture = _textures[Key(b.texture)];
            if (texture == nullptr || b.indexCount == 0) {
                continue;
            }
            const int* indices = list.indices.data() + b.firstIndex;
            const auto [low, high] = std::minmax_element(indices, indices + b.indexCount);
            _local.resize(b.indexCount);
            for (uint32_t i = 0; i < b.indexCount; ++i) {
                _local[i] = indices[i] - *low;
            }
            SDL_RenderGeometry(_renderer, texture, vertices + *low, *high - *low + 1, _local.data(),
                               static_cast<int>(b.indexCount));
        }
        SDL_RenderPresent(_renderer);
    }

private:
    using RequestKey = std::tuple<int, uint32_t, int, int, int, int, int, int>;
    static RequestKey Key(const platform::TextureRequest& r) {
        return {static_cast<int>(r.kind),
                r.asset,
                r.width,
                r.height,
                r.cropX,
                r.cropY,
                r.cropWidth,
                r.cropHeight};
    }

    SDL_Texture* Rasterize(const platform::TextureRequest& r) {
        SDL_Surface* picture = nullptr;
        if (r.kind == platform::TextureRequest::Kind::Sprite) {
            const std::string svg = platform::Assets::SvgAtSize(r);
            if (SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()))) {
                picture = IMG_LoadSizedSVG_RW(rw, r.TexelWidth(), r.TexelHeight());
                SDL_RWclose(rw);
            }
        } else {
            const platform::TextLine& line = platform::TextCache::Get(r.asset);
            const std::string path = platform::Assets::FontPath(line.font);
            TTF_Font*& font = _fonts[{path, line.pixelSize}];
            if (font == nullptr) {
                font = TTF_OpenFont(path.c_str(), line.pixelSize);
            }
            if (font != nullptr) {
                picture = TTF_RenderUTF8_Blended(font, line.text.c_str(), {255, 255, 255, 255});
            }
        }
        if (picture == nullptr) {
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, picture);
        SDL_FreeSurface(picture);
        if (texture != nullptr) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        }
        return texture;
    }

    SDL_Renderer* _renderer;
    std::map<RequestKey, SDL_Texture*> _textures;
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts;
    std::vector<int> _local;
    int _logicalW = 0;
    int _logicalH = 0;
};

}  // namespace bench
