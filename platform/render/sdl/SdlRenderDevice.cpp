// SDL2 drawing: textures rasterized from SVG and TTF on demand and cached, triangles through
// SDL_RenderGeometry, letterboxing through the renderer's logical size.
#include "platform/render/sdl/SdlRenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Assets.h"
#include "platform/render/TextureCache.h"
#include "platform/render/sdl/SoftwareTriangles.h"

namespace platform {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

void DestroyTexture(SDL_Texture* texture) {
    SDL_DestroyTexture(texture);
}

SDL_Surface* RasterizeSvg(const std::string& svg, int width, int height) {
    SDL_RWops* rw =
        svg.empty() ? nullptr : SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (rw == nullptr) {
        return nullptr;
    }
    SDL_Surface* picture = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    return picture;
}

// A thread that rasterizes SVG texts into surfaces, so a window's frame never waits for one; the
// main thread turns them into textures. Jobs of a scene gone are thrown away when they come back.
class Rasterizer final {
public:
    struct Job final {
        TextureRequest request;
        std::string svg;
        int width = 0;
        int height = 0;
        uint64_t generation = 0;
    };
    struct Done final {
        TextureRequest request;
        SDL_Surface* surface = nullptr;
        uint64_t generation = 0;
    };

    Rasterizer() : _thread([this] { Run(); }) {}
    ~Rasterizer() {
        {
            const std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
        for (const Done& d : _done) {
            SDL_FreeSurface(d.surface);
        }
    }
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    void Push(Job job) {
        {
            const std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    std::vector<Done> Take() {
        const std::lock_guard lock(_mutex);
        std::vector<Done> done;
        done.swap(_done);
        return done;
    }

private:
    void Run() {
        std::unique_lock lock(_mutex);
        while (true) {
            _wake.wait(lock, [&] { return _stop || !_jobs.empty(); });
            if (_stop) {
                return;
            }
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            SDL_Surface* surface = RasterizeSvg(job.svg, job.width, job.height);
            lock.lock();
            _done.push_back(Done{job.request, surface, job.generation});
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<Done> _done;
    bool _stop = false;
    std::thread _thread;  // last: it starts once everything above exists
};

}  // namespace

struct SdlRenderDevice::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless target
    TextureCache<SDL_Texture*> textures;
    // A window's sprites are rasterized on this thread; headless ones on the frame, so a
    // scripted run draws the same pictures every time.
    std::unique_ptr<Rasterizer> worker;
    std::unordered_set<uint32_t> pending;  // pictures the worker is making
    uint64_t generation = 0;               // counts scenes, to drop what an old one asked for
    bool sceneLoading = true;  // no frame of the scene drawn yet: its pictures are made on it
    bool offscreen = false;    // a window on SDL's offscreen video driver
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    uint64_t frame = 0;
    int logicalW = 0;
    int logicalH = 0;
    bool software = false;    // SDL's own rasterizer: big triangles must be cut (SoftwareTriangles)
    int maxTextureWidth = 0;  // 0: no limit
    int maxTextureHeight = 0;
    std::vector<int> local;       // one batch's indices, from its first vertex
    std::vector<Vertex> clamped;  // a batch's vertices with texture coordinates made valid
    std::vector<Vertex> cutVertices;
    std::vector<int> cutIndices;

    ~Impl() {
        worker.reset();
        textures.Clear(DestroyTexture);
        for (auto& [_, f] : fonts) {
            TTF_CloseFont(f);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        TTF_Quit();
    }

    TTF_Font* Font(const std::string& path, int size) {
        const auto key = std::make_pair(path, size);
        if (const auto it = fonts.find(key); it != fonts.end()) {
            return it->second;
        }
        TTF_Font* font = TTF_OpenFont(path.c_str(), size);
        if (font == nullptr) {
            Log::Line("cannot open font " + path + ": " + TTF_GetError());
        }
        fonts[key] = font;
        return font;
    }

    void ReadRendererInfo() {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            maxTextureWidth = info.max_texture_width;
            maxTextureHeight = info.max_texture_height;
        }
    }

    // The SVG text of a sprite request and the pixel size to rasterize it at: a picture larger
    // than the renderer can hold is drawn from a smaller raster (the texture coordinates are
    // fractions, so only the sharpness changes).
    std::string SpriteSvg(const TextureRequest& request, int& width, int& height) const {
        double shrink = 1.0;
        if (maxTextureWidth > 0 && request.TexelWidth() > maxTextureWidth) {
            shrink = std::min(shrink, static_cast<double>(maxTextureWidth) / request.TexelWidth());
        }
        if (maxTextureHeight > 0 && request.TexelHeight() > maxTextureHeight) {
            shrink =
                std::min(shrink, static_cast<double>(maxTextureHeight) / request.TexelHeight());
        }
        width = std::max(1, static_cast<int>(request.TexelWidth() * shrink));
        height = std::max(1, static_cast<int>(request.TexelHeight() * shrink));
        return Assets::SvgAtSize(request);
    }

    SDL_Texture* Upload(SDL_Surface* picture) {
        if (picture == nullptr) {
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
        SDL_FreeSurface(picture);
        if (texture != nullptr) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        }
        return texture;
    }

    static void SpriteFailed(const TextureRequest& request, const std::string& why) {
        Log::Line("cannot rasterize sprite " + Assets::Sprite(request.asset).path + why);
    }

    SDL_Texture* Rasterize(const TextureRequest& request) {
        SDL_Surface* picture = nullptr;
        if (request.kind == TextureRequest::Kind::Sprite) {
            int width = 0, height = 0;
            const std::string svg = SpriteSvg(request, width, height);
            picture = RasterizeSvg(svg, width, height);
            if (picture == nullptr) {
                SpriteFailed(request, std::string(": ") + IMG_GetError());
            }
        } else {
            const TextLine& line = TextCache::Get(request.asset);
            if (TTF_Font* font = Font(Assets::FontPath(line.font), line.pixelSize)) {
                picture = TTF_RenderUTF8_Blended(font, line.text.c_str(), {255, 255, 255, 255});
            }
        }
        return Upload(picture);
    }

    static size_t BytesOf(SDL_Texture* texture, const TextureRequest&) {
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    }

    SDL_Texture* Resolve(const TextureRequest& request) {
        if (worker && !sceneLoading && request.kind == TextureRequest::Kind::Sprite) {
            if (const auto found = textures.Find(request, frame)) {
                return *found;
            }
            // One size of a picture in the making at a time; meanwhile the nearest one made is
            // drawn (or, the first time, nothing).
            if (pending.insert(request.asset).second) {
                Rasterizer::Job job;
                job.request = textures.ToMake(request);
                job.svg = SpriteSvg(job.request, job.width, job.height);
                job.generation = generation;
                worker->Push(std::move(job));
            }
            return textures.Nearest(request, frame);
        }
        return textures.Get(
            request, frame, [&](const TextureRequest& r) { return Rasterize(r); }, BytesOf,
            DestroyTexture);
    }

    // Turns what the worker made into textures, before a frame draws.
    void Collect() {
        if (!worker) {
            return;
        }
        for (Rasterizer::Done& done : worker->Take()) {
            if (done.generation != generation) {
                SDL_FreeSurface(done.surface);
                continue;
            }
            pending.erase(done.request.asset);
            if (done.surface == nullptr) {
                SpriteFailed(done.request, "");
            }
            textures.Add(done.request, Upload(done.surface), frame, BytesOf, DestroyTexture);
        }
    }

    // A new scene: what the worker is making for the last one is not wanted, and its first
    // frame is drawn whole, what it shows rasterized then (it is part of the scene's load).
    void NewGeneration() {
        ++generation;
        pending.clear();
        sceneLoading = true;
    }

    void StartScene(int scene, int width, int height) {
        NewGeneration();
        for (const TextureRequest& request :
             textures.StartScene(scene, width, height, DestroyTexture)) {
            textures.Prepare(
                request, frame, [&](const TextureRequest& r) { return Rasterize(r); }, BytesOf,
                DestroyTexture);
        }
    }

    // SDL refuses a whole batch when one texture coordinate lies outside 0..1, and a picture cut
    // to the screen can come a rounding error beyond its edge: such a batch is drawn from a copy
    // pulled back onto the picture.
    const Vertex* InRange(const Vertex* batchVertices, int count) {
        const auto outside = [](const Vertex& v) {
            return !(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f);
        };
        if (std::none_of(batchVertices, batchVertices + count, outside)) {
            return batchVertices;
        }
        clamped.assign(batchVertices, batchVertices + count);
        for (Vertex& v : clamped) {
            v.u = std::isnan(v.u) ? 0.0f : std::clamp(v.u, 0.0f, 1.0f);
            v.v = std::isnan(v.v) ? 0.0f : std::clamp(v.v, 0.0f, 1.0f);
        }
        return clamped.data();
    }

    // Cuts the batch in `local` into triangles the software renderer maps correctly; false when
    // it can be drawn as it is.
    bool CutForSoftware(SDL_Texture* texture, const Vertex* batchVertices) {
        SoftwareTriangles::Target target;
        SDL_QueryTexture(texture, nullptr, nullptr, &target.textureWidth, &target.textureHeight);
        target.viewWidth = static_cast<float>(logicalW);
        target.viewHeight = static_cast<float>(logicalH);
        float scaleX = 1.0f, scaleY = 1.0f;
        SDL_RenderGetScale(renderer, &scaleX, &scaleY);
        target.pixelScale = std::max(scaleX, scaleY);
        return SoftwareTriangles::Split(batchVertices, local.data(),
                                        static_cast<uint32_t>(local.size()), target, cutVertices,
                                        cutIndices);
    }

    void Draw(const DrawList& list) {
        ++frame;
        Collect();
        if (list.width != logicalW || list.height != logicalH) {
            logicalW = list.width;
            logicalH = list.height;
            SDL_RenderSetLogicalSize(renderer, logicalW, logicalH);
        }
        const auto byte = [](float v) {
            return static_cast<Uint8>(SDL_clamp(v, 0.0f, 1.0f) * 255.0f);
        };
        const Uint8 r = byte(list.clear.r), g = byte(list.clear.g), b = byte(list.clear.b);
        int outputW = 0, outputH = 0;
        SDL_GetRendererOutputSize(renderer, &outputW, &outputH);
        if (outputW == logicalW && outputH == logicalH) {
            // No bars: one clear, not a clear and then a blended full-screen quad, the biggest
            // draw of the frame for a GPU that rasterizes in software.
            SDL_SetRenderDrawColor(renderer, r, g, b, 255);
            SDL_RenderClear(renderer);
        } else {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);  // letterbox bars
            const SDL_Rect full{0, 0, logicalW, logicalH};
            SDL_SetRenderDrawColor(renderer, r, g, b, 255);
            SDL_RenderFillRect(renderer, &full);
        }
        for (const DrawBatch& batch : list.batches) {
            SDL_Texture* texture = Resolve(batch.texture);
            if (texture == nullptr || batch.indexCount == 0) {
                continue;
            }
            // SDL checks every vertex it is handed on each call, so hand it only the batch's own:
            // with one call per texture change, the whole frame's array made that quadratic.
            const int* indices = list.indices.data() + batch.firstIndex;
            const auto [low, high] = std::minmax_element(indices, indices + batch.indexCount);
            const int first = *low;
            local.resize(batch.indexCount);
            for (uint32_t i = 0; i < batch.indexCount; ++i) {
                local[i] = indices[i] - first;
            }
            const int count = *high - first + 1;
            const Vertex* batchVertices = InRange(list.vertices.data() + first, count);
            if (software && CutForSoftware(texture, batchVertices)) {
                SDL_RenderGeometry(renderer, texture,
                                   reinterpret_cast<const SDL_Vertex*>(cutVertices.data()),
                                   static_cast<int>(cutVertices.size()), cutIndices.data(),
                                   static_cast<int>(cutIndices.size()));
                continue;
            }
            SDL_RenderGeometry(renderer, texture,
                               reinterpret_cast<const SDL_Vertex*>(batchVertices), count,
                               local.data(), static_cast<int>(batch.indexCount));
        }
        textures.Evict(frame, DestroyTexture);
        sceneLoading = false;
    }
};

SdlRenderDevice::SdlRenderDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
SdlRenderDevice::~SdlRenderDevice() = default;

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateWindowed(const WindowOptions& options,
                                                                 std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        error = std::string("no display available: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    auto impl = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (options.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (impl->window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
    if (!options.hidden) {
        rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, rendererFlags);
    if (impl->renderer == nullptr) {
        impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);  // any renderer will do
    }
    if (impl->renderer == nullptr) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    impl->ReadRendererInfo();
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    impl->worker = std::make_unique<Rasterizer>();
    const char* driver = SDL_GetCurrentVideoDriver();
    impl->offscreen = driver != nullptr && std::string(driver) == "offscreen";
    return std::unique_ptr<SdlRenderDevice>(new SdlRenderDevice(std::move(impl)));
}

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::CreateHeadless(int width, int height,
                                                                 std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl->surface == nullptr) {
        error = std::string("cannot create a ") + std::to_string(width) + "x" +
                std::to_string(height) + " surface: " + SDL_GetError();
        return nullptr;
    }
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (impl->renderer == nullptr) {
        error = std::string("cannot create the software renderer: ") + SDL_GetError();
        return nullptr;
    }
    impl->ReadRendererInfo();
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    return std::unique_ptr<SdlRenderDevice>(new SdlRenderDevice(std::move(impl)));
}

int SdlRenderDevice::OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    return w;
}

int SdlRenderDevice::OutputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    return h;
}

TextSize SdlRenderDevice::MeasureText(const std::string& fontFile, int pixelSize,
                                      const std::string& text) {
    TextSize size;
    if (TTF_Font* font = _impl->Font(fontFile, pixelSize)) {
        TTF_SizeUTF8(font, text.c_str(), &size.width, &size.height);
    }
    return size;
}

void SdlRenderDevice::Submit(const DrawList& list) {
    _impl->Draw(list);
    SDL_RenderPresent(_impl->renderer);
    if (_impl->offscreen) {
        // Nothing shows an offscreen window, so presenting never waits for the GPU: Mesa's
        // software GPU then queues frame after frame, with every texture they drew, without end
        // (gigabytes in a long session). Reading a pixel back waits for the frame, as a display's
        // swap would.
        const SDL_Rect one{0, 0, 1, 1};
        Uint32 pixel = 0;
        SDL_RenderReadPixels(_impl->renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    }
}

namespace {

// Writes the picture as PNG to a temporary file beside `path` and renames it over: nothing is
// ever opened that could block (a pipe) or swallow the bytes (a device), and a failed write leaves
// no half picture. Empty on success, otherwise why not.
std::string WritePng(SDL_Surface* shot, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return S_ISFIFO(st.st_mode) ? "it is a named pipe" : "it is not a regular file";
    }
    std::string name = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(name.c_str());
        return reason;
    }
    std::string reason;
    SDL_RWops* out = SDL_RWFromFP(file, SDL_FALSE);
    if (out == nullptr || IMG_SavePNG_RW(shot, out, 0) != 0) {
        reason = SDL_GetError();
    }
    if (out != nullptr) {
        SDL_RWclose(out);
    }
    errno = 0;
    if (reason.empty() && (std::fflush(file) != 0 || ::fsync(fd) != 0)) {
        reason = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && reason.empty()) {
        reason = std::strerror(errno);
    }
    if (reason.empty() && ::rename(name.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        ::unlink(name.c_str());
    }
    return reason;
}

}  // namespace

bool SdlRenderDevice::SaveScreenshot(const DrawList& list, const std::string& path,
                                     std::string& error) {
    _impl->Draw(list);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    std::string reason;
    if (shot == nullptr || SDL_RenderReadPixels(_impl->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                shot->pixels, shot->pitch) != 0) {
        reason = SDL_GetError();
    } else {
        reason = WritePng(shot, path);
    }
    const bool ok = reason.empty();
    if (!ok) {
        error = "cannot write screenshot " + path + ": " + reason;
    }
    if (shot != nullptr) {
        SDL_FreeSurface(shot);
    }
    if (_impl->window != nullptr) {
        SDL_RenderPresent(_impl->renderer);
    }
    return ok;
}

void SdlRenderDevice::ReleaseTextures() {
    _impl->NewGeneration();
    _impl->textures.Clear(DestroyTexture);
}

void SdlRenderDevice::StartScene(int scene, int width, int height) {
    _impl->StartScene(scene, width, height);
}

TextureMemory SdlRenderDevice::Textures() const {
    return _impl->textures.Memory();
}

RasterizationCounts SdlRenderDevice::Rasterizations() const {
    return _impl->textures.Made();
}

SDL_Window* SdlRenderDevice::Window() const {
    return _impl->window;
}
SDL_Renderer* SdlRenderDevice::NativeRenderer() const {
    return _impl->renderer;
}

std::string SdlRenderDevice::RendererName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_impl->renderer, &info);
    return info.name != nullptr ? info.name : "unknown";
}

bool SdlRenderDevice::VSync() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(_impl->renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace platform
