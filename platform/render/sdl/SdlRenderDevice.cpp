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
#include <unordered_map>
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

// Fonts share one FreeType library, which lets threads draw with faces of their own but not
// open or close faces at the same time.
std::mutex fontFaces;

TTF_Font* OpenFont(const std::string& path, int size) {
    const std::lock_guard lock(fontFaces);
    return TTF_OpenFont(path.c_str(), size);
}

void CloseFont(TTF_Font* font) {
    const std::lock_guard lock(fontFaces);
    TTF_CloseFont(font);
}

// Every picture reaches the GPU in the one layout the renderer takes without converting it.
SDL_Surface* InUploadFormat(SDL_Surface* picture) {
    if (picture == nullptr || picture->format->format == SDL_PIXELFORMAT_ARGB8888) {
        return picture;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(picture);
    return converted;
}

// A thread that rasterizes SVG texts and lines of text into surfaces, so a window's frame never
// waits for one; the main thread turns them into textures. Jobs of a scene gone are thrown away
// when they come back.
class Rasterizer final {
public:
    struct Job final {
        TextureRequest request;
        SpriteInfo sprite;  // a sprite's picture, at width x height
        std::string text;   // or a line of text in a font at a pixel size
        std::string fontPath;
        int pixelSize = 0;
        int width = 0;
        int height = 0;
        uint64_t generation = 0;
        uint64_t asked = 0;  // a line of text: its key in pendingTexts
    };
    struct Done final {
        TextureRequest request;
        SDL_Surface* surface = nullptr;
        uint64_t generation = 0;
        uint64_t asked = 0;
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
        for (SDL_Surface* surface : _spent) {
            SDL_FreeSurface(surface);
        }
        for (auto& [_, f] : _fonts) {
            if (f != nullptr) {
                CloseFont(f);
            }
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

    // A picture made here and now all on the GPU is freed here too: handing a large picture's
    // pixels back to the system is kernel work (milliseconds for a curtain) no frame waits for.
    void Free(SDL_Surface* surface) {
        if (surface == nullptr) {
            return;
        }
        {
            const std::lock_guard lock(_mutex);
            _spent.push_back(surface);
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
            _wake.wait(lock, [&] { return _stop || !_jobs.empty() || !_spent.empty(); });
            if (_stop) {
                return;
            }
            if (!_spent.empty()) {
                std::vector<SDL_Surface*> spent;
                spent.swap(_spent);
                lock.unlock();
                for (SDL_Surface* surface : spent) {
                    SDL_FreeSurface(surface);
                }
                lock.lock();
                continue;
            }
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            SDL_Surface* surface = InUploadFormat(Make(job));
            lock.lock();
            _done.push_back(Done{job.request, surface, job.generation, job.asked});
        }
    }

    SDL_Surface* Make(const Job& job) {
        if (job.request.kind == TextureRequest::Kind::Sprite) {
            // Read and sized here too: the file and its text are work the frame need not wait for.
            return RasterizeSvg(Assets::SvgAtSize(job.sprite, job.request), job.width, job.height);
        }
        // The thread's own faces: a face draws on one thread at a time.
        TTF_Font*& font = _fonts[{job.fontPath, job.pixelSize}];
        if (font == nullptr) {
            font = OpenFont(job.fontPath, job.pixelSize);
        }
        return font == nullptr
                   ? nullptr
                   : TTF_RenderUTF8_Blended(font, job.text.c_str(), {255, 255, 255, 255});
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<Done> _done;
    std::vector<SDL_Surface*> _spent;  // to free
    bool _stop = false;
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts;  // the thread's alone
    std::thread _thread;  // last: it starts once everything above exists
};

// A picture made off the frame on its way to the GPU, a band of rows at a time.
struct PendingUpload final {
    TextureRequest request;
    SDL_Surface* surface = nullptr;
    SDL_Texture* texture = nullptr;
    int rowsDone = 0;
    uint64_t asked = 0;  // a line of text: its key in pendingTexts
};

// The most pixel bytes handed to the GPU in one frame for pictures made off the frame: a large
// picture goes up over several frames, each costing about as much as a small one (a megabyte at
// once took a software GPU 8-10 ms on the frame).
constexpr size_t kUploadBytesPerFrame = size_t{256} << 10;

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
    // Lines of text the worker is making: by their words in their font, so a line growing
    // through sizes waits for the one being made, and the next is made a step larger.
    std::unordered_set<uint64_t> pendingTexts;
    std::deque<PendingUpload> uploads;    // made, not yet wholly on the GPU
    std::vector<TextureRequest> created;  // textures created for uploads this frame
    // Blank textures created at a scene's load for pictures the worker is making for sprites
    // then off screen, so no frame of play creates a large texture for one to come on (a
    // software GPU takes fresh memory for each: 0.6 ms a megabyte, 7 ms for a curtain at
    // 1080x2340).
    std::unordered_map<TextureRequest, SDL_Texture*, TextureRequestHash> reserved;
    // What the worker makes for a scene's load to show later (kept until drawn).
    std::unordered_set<TextureRequest, TextureRequestHash> madeAhead;
    size_t reservedBytes = 0;
    // What a window's scene let go, for the next picture that fits to take up instead of
    // creating a texture on its frame (up to a quarter of the screen's bytes).
    ReleasedTextures<SDL_Texture*> released;
    // Blank textures its load created for the lines a text shows later, each the size of the
    // largest: taken only by a line in the same font at the same pixel size (one of those lines,
    // not a score that happens to fit), and kept apart, so nothing let go pushes them out.
    struct Spare final {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int pixelSize = 0;
        std::string font;
    };
    std::vector<Spare> spares;
    // Spares a line was made into: once the line is let go, its texture is a spare again, for the
    // next popup's words.
    std::unordered_map<SDL_Texture*, Spare> lent;
    // Textures larger than the picture made into them (one kept or spare, taken up): the share
    // of each axis the picture fills, from the top left corner, by which its texture
    // coordinates are scaled.
    struct Share final {
        float u = 1.0f;
        float v = 1.0f;
    };
    std::unordered_map<SDL_Texture*, Share> partial;
    std::vector<Vertex> shared;      // a batch's vertices with coordinates scaled to their share
    std::vector<Uint32> edgePixels;  // a picture's edge, repeated beside it in a larger texture
    size_t uploadedBytes = 0;
    uint64_t generation = 0;   // counts scenes, to drop what an old one asked for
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
        DropUploads();
        DropAllReserved();
        released.Clear(Destroyer());
        DropSpares();
        textures.Clear(Destroyer());
        for (auto& [_, f] : fonts) {
            if (f != nullptr) {
                CloseFont(f);
            }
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

    // One line's size at a pixel size, measured with one face a font and scaled: a text drawn at
    // a size not seen before would otherwise open a face for it on the frame (reading the font,
    // running its hinting program: milliseconds), and widths grow almost linearly. The line is
    // rasterized at its own size.
    TextSize Measure(const std::string& fontFile, int pixelSize, const std::string& text) {
        constexpr int kMeasureSize = 64;
        TextSize size;
        if (TTF_Font* font = Font(fontFile, kMeasureSize)) {
            TTF_SizeUTF8(font, text.c_str(), &size.width, &size.height);
        }
        if (pixelSize != kMeasureSize) {
            const double scale = static_cast<double>(pixelSize) / kMeasureSize;
            size.width = static_cast<int>(std::ceil(size.width * scale));
            size.height = static_cast<int>(std::ceil(size.height * scale));
        }
        return size;
    }

    // A line of text that outgrew every size made of its words is growing (a popup's words as
    // its plate opens): it is made a step of 2^(1/4) larger than asked, so the sizes it passes
    // through next draw from that one instead of each creating a texture on its frame.
    TextureRequest TextToMake(const TextureRequest& request) {
        if (!textures.Outgrows(request)) {
            return request;
        }
        constexpr int kLargestPixelSize = 1024;
        const TextLine line = TextCache::Get(request.asset);  // a copy: Intern grows the table
        const int pixelSize =
            std::min(kLargestPixelSize, static_cast<int>(std::ceil(line.pixelSize * GROWING_STEP)));
        if (pixelSize <= line.pixelSize) {
            return request;
        }
        TextureRequest grown = request;
        grown.asset = TextCache::Intern(line.font, pixelSize, line.text);
        const TextSize size = Measure(Assets::FontPath(line.font), pixelSize, line.text);
        grown.width = std::max(size.width, request.width);
        grown.height = std::max(size.height, request.height);
        return grown;
    }

    TTF_Font* Font(const std::string& path, int size) {
        const auto key = std::make_pair(path, size);
        if (const auto it = fonts.find(key); it != fonts.end()) {
            return it->second;
        }
        TTF_Font* font = OpenFont(path, size);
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

    // The pixel size to rasterize a sprite request at: a picture larger than the renderer can
    // hold is drawn from a smaller raster (the texture coordinates are fractions, so only the
    // sharpness changes).
    void SpriteSize(const TextureRequest& request, int& width, int& height) const {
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
            SpriteSize(request, width, height);
            picture = RasterizeSvg(Assets::SvgAtSize(request), width, height);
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

    // Whether a request is made off the frame now: in a window, once a scene's first frame
    // (its load) is drawn.
    bool OffTheFrame() const { return worker != nullptr && !sceneLoading; }

    // Asks the worker for a request nothing draws yet, unless it is already being made: one size
    // of a picture, or of a line's words, at a time.
    // Returns whether it asked (and what for, in `asked`).
    bool Commission(const TextureRequest& request, TextureRequest* asked = nullptr) {
        Rasterizer::Job job;
        if (request.kind == TextureRequest::Kind::Sprite) {
            if (!pending.insert(request.asset).second) {
                return false;
            }
            job.request = textures.ToMake(request);
            job.sprite = Assets::Sprite(request.asset);
            SpriteSize(job.request, job.width, job.height);
        } else {
            const uint64_t key =
                request.words != 0 ? (uint64_t{1} << 32) | request.words : request.asset;
            if (!pendingTexts.insert(key).second) {
                return false;
            }
            job.request = TextToMake(request);
            job.asked = key;
            // Copied here: the text table grows on this thread while the worker reads the job.
            const TextLine& line = TextCache::Get(job.request.asset);
            job.text = line.text;
            job.fontPath = Assets::FontPath(line.font);
            job.pixelSize = line.pixelSize;
        }
        job.generation = generation;
        if (asked != nullptr) {
            *asked = job.request;
        }
        worker->Push(std::move(job));
        return true;
    }

    // Every texture of the device goes through here: a texture made into a larger one's corner
    // forgets its share, so a new texture at the same address draws whole.
    void Destroy(SDL_Texture* texture) {
        partial.erase(texture);
        lent.erase(texture);
        SDL_DestroyTexture(texture);
    }
    struct Destroying final {
        Impl* impl;
        void operator()(SDL_Texture* texture) const { impl->Destroy(texture); }
    };
    Destroying Destroyer() { return Destroying{this}; }

    SDL_Texture* BlankTexture(int width, int height) {
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, width, height);
        if (texture != nullptr) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        }
        return texture;
    }

    // The size of the surface a line of text is rendered into, found with the face of its size
    // (opened here on a scene's load, not in play).
    bool TextSurfaceSize(const TextureRequest& request, int& width, int& height) {
        const TextLine& line = TextCache::Get(request.asset);
        TTF_Font* font = Font(Assets::FontPath(line.font), line.pixelSize);
        return font != nullptr && TTF_SizeUTF8(font, line.text.c_str(), &width, &height) == 0 &&
               width > 0 && height > 0;
    }

    // On a scene's load: the sprites off screen and the lines of text it shows later are made on
    // the worker, into textures created now, while the load's frame is being made anyway; they
    // stay until a frame draws them.
    void MakeReady(const std::vector<TextureRequest>& offScreen,
                   const std::vector<TextureRequest>& spareFor) {
        if (!worker) {
            return;
        }
        // A blank texture for each line named as a spare: the line of its text that comes first
        // is made into it, whichever that is (each fits in the largest). A line's picture can be
        // a few pixels wider than its measure (a glyph reaching past its advance: "Double
        // Points" at 86 px is 549 wide, measured 546), so the spare has an eighth of the pixel
        // size to spare on each side.
        for (const TextureRequest& request : spareFor) {
            int width = 0, height = 0;
            if (request.kind != TextureRequest::Kind::Text ||
                !TextSurfaceSize(request, width, height)) {
                continue;
            }
            const TextLine& line = TextCache::Get(request.asset);
            width += 2 * std::max(1, line.pixelSize / 8);
            if (SDL_Texture* texture = BlankTexture(width, height)) {
                spares.push_back(Spare{texture, width, height, line.pixelSize, line.font});
                created.push_back(request);
            }
        }
        for (const TextureRequest& request : offScreen) {
            TextureRequest asked;
            if (textures.Has(request) || !Commission(request, &asked)) {
                continue;
            }
            madeAhead.insert(asked);
            int width = 0, height = 0;
            if (asked.kind == TextureRequest::Kind::Sprite) {
                SpriteSize(asked, width, height);
            } else if (!TextSurfaceSize(asked, width, height)) {
                continue;
            }
            if (SDL_Texture* texture = BlankTexture(width, height)) {
                DropReserved(asked);
                reserved[asked] = texture;
                reservedBytes += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
                created.push_back(asked);
            }
        }
    }

    // A texture the cache lets go in a window: kept for a picture of its size to come.
    void LetGo(SDL_Texture* texture) {
        int w = 0, h = 0;
        if (worker == nullptr || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) {
            Destroy(texture);
            return;
        }
        partial.erase(texture);
        if (const auto spare = lent.find(texture); spare != lent.end()) {
            spares.push_back(spare->second);
            lent.erase(spare);
            return;
        }
        released.Give(texture, w, h, Destroyer());
    }

    // The texture created ahead for this picture, else one let go that it fits in, else a spare
    // it fits in, else a new one. A larger texture draws it from its top left corner (Share).
    SDL_Texture* TextureFor(const TextureRequest& request, int width, int height) {
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        if (const auto it = reserved.find(request); it != reserved.end()) {
            texture = it->second;
            reserved.erase(it);
            SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            reservedBytes -= static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
            if (w < width || h < height) {
                Destroy(texture);
                texture = nullptr;
            }
        }
        if (texture == nullptr) {
            texture = released.Take(width, height, &w, &h);
        }
        if (texture == nullptr) {
            texture = TakeSpare(request, width, height, w, h);
        }
        if (texture == nullptr) {
            created.push_back(request);
            texture = BlankTexture(width, height);
            w = width;
            h = height;
        }
        if (texture != nullptr && (w > width || h > height)) {
            partial[texture] = Share{static_cast<float>(width) / static_cast<float>(w),
                                     static_cast<float>(height) / static_cast<float>(h)};
        } else if (texture != nullptr) {
            partial.erase(texture);
        }
        return texture;
    }

    // The smallest spare for a line of this font and pixel size that holds width x height.
    SDL_Texture* TakeSpare(const TextureRequest& request, int width, int height, int& w, int& h) {
        if (request.kind != TextureRequest::Kind::Text || spares.empty()) {
            return nullptr;
        }
        const TextLine& line = TextCache::Get(request.asset);
        auto best = spares.end();
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            if (it->pixelSize == line.pixelSize && it->font == line.font && it->width >= width &&
                it->height >= height &&
                (best == spares.end() || it->width * it->height < best->width * best->height)) {
                best = it;
            }
        }
        if (best == spares.end()) {
            return nullptr;
        }
        SDL_Texture* texture = best->texture;
        w = best->width;
        h = best->height;
        lent[texture] = *best;
        spares.erase(best);
        return texture;
    }

    void DropSpares() {
        for (const Spare& spare : spares) {
            Destroy(spare.texture);
        }
        spares.clear();
    }

    size_t SpareBytes() const {
        size_t bytes = 0;
        for (const Spare& spare : spares) {
            bytes += static_cast<size_t>(spare.width) * static_cast<size_t>(spare.height) * 4;
        }
        return bytes;
    }

    // A picture in a larger texture's corner has its last column and row repeated beside it, so
    // filtering at its edges blends in its own pixels (as at a texture's own edge), never what
    // the texture held before.
    void RepeatEdges(const PendingUpload& up) {
        const auto found = partial.find(up.texture);
        if (found == partial.end()) {
            return;
        }
        const SDL_Surface* picture = up.surface;
        const int w = picture->w, h = picture->h;
        const auto pixel = [&](int x, int y) {
            Uint32 p = 0;
            std::memcpy(&p,
                        static_cast<const Uint8*>(picture->pixels) +
                            static_cast<ptrdiff_t>(y) * picture->pitch +
                            static_cast<ptrdiff_t>(x) * 4,
                        sizeof p);
            return p;
        };
        const bool right = found->second.u < 1.0f, below = found->second.v < 1.0f;
        if (right) {
            edgePixels.resize(static_cast<size_t>(h));
            for (int y = 0; y < h; ++y) {
                edgePixels[static_cast<size_t>(y)] = pixel(w - 1, y);
            }
            const SDL_Rect column{w, 0, 1, h};
            SDL_UpdateTexture(up.texture, &column, edgePixels.data(), 4);
        }
        if (below) {
            edgePixels.resize(static_cast<size_t>(w) + 1);
            for (int x = 0; x < w; ++x) {
                edgePixels[static_cast<size_t>(x)] = pixel(x, h - 1);
            }
            edgePixels[static_cast<size_t>(w)] = pixel(w - 1, h - 1);
            const SDL_Rect row{0, h, right ? w + 1 : w, 1};
            SDL_UpdateTexture(up.texture, &row, edgePixels.data(), (w + 1) * 4);
        }
    }

    void DropReserved(const TextureRequest& request) {
        if (const auto it = reserved.find(request); it != reserved.end()) {
            int w = 0, h = 0;
            SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
            reservedBytes -= static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
            Destroy(it->second);
            reserved.erase(it);
        }
    }

    void DropAllReserved() {
        for (auto& [_, texture] : reserved) {
            Destroy(texture);
        }
        reserved.clear();
        reservedBytes = 0;
    }

    bool Ready(const TextureRequest& request) {
        if (!OffTheFrame() || textures.Has(request)) {
            return true;
        }
        Commission(request);
        return false;
    }

    SDL_Texture* Resolve(const TextureRequest& request) {
        if (OffTheFrame()) {
            if (const auto found = textures.Find(request, frame)) {
                return *found;
            }
            // Meanwhile the nearest size of a picture made is drawn (or, the first time, nothing);
            // a line of text draws what its renderer drew before (see Ready).
            Commission(request);
            return textures.Nearest(request, frame);
        }
        return textures.Get(
            request, frame, [&](const TextureRequest& r) { return Rasterize(r); }, BytesOf,
            Destroyer());
    }

    // Takes in what the worker made and hands the GPU as much of it as a frame's budget allows;
    // a picture is drawn once all of it is up.
    void Collect() {
        if (!worker) {
            return;
        }
        for (Rasterizer::Done& done : worker->Take()) {
            if (done.generation != generation) {
                worker->Free(done.surface);
                continue;
            }
            if (done.surface == nullptr) {
                DropReserved(done.request);
            }
            uploads.push_back(PendingUpload{done.request, done.surface, nullptr, 0, done.asked});
        }
        created.clear();
        size_t budget = kUploadBytesPerFrame;
        while (!uploads.empty() && budget > 0) {
            PendingUpload& up = uploads.front();
            if (up.surface != nullptr && up.texture == nullptr) {
                up.texture = TextureFor(up.request, up.surface->w, up.surface->h);
            }
            if (up.texture != nullptr && up.rowsDone < up.surface->h) {
                const size_t rowBytes = static_cast<size_t>(up.surface->w) * 4;
                const int rows =
                    std::clamp(static_cast<int>(budget / rowBytes), 1, up.surface->h - up.rowsDone);
                const SDL_Rect band{0, up.rowsDone, up.surface->w, rows};
                SDL_UpdateTexture(up.texture, &band,
                                  static_cast<const Uint8*>(up.surface->pixels) +
                                      static_cast<ptrdiff_t>(up.rowsDone) * up.surface->pitch,
                                  up.surface->pitch);
                up.rowsDone += rows;
                if (up.rowsDone == up.surface->h) {
                    RepeatEdges(up);
                }
                const size_t sent = rowBytes * static_cast<size_t>(rows);
                uploadedBytes += sent;
                budget -= std::min(budget, sent);
                if (up.rowsDone < up.surface->h) {
                    break;
                }
            }
            Finish(up);
            uploads.pop_front();
        }
    }

    // A picture wholly uploaded (or one that failed, kept as failed) joins the cache.
    void Finish(PendingUpload& up) {
        if (up.request.kind == TextureRequest::Kind::Sprite) {
            pending.erase(up.request.asset);
        } else {
            pendingTexts.erase(up.asked);
        }
        if (up.surface == nullptr) {
            if (up.request.kind == TextureRequest::Kind::Sprite) {
                SpriteFailed(up.request, "");
            } else {
                Log::Line("cannot draw text \"" + TextCache::Get(up.request.asset).text + "\"");
            }
        }
        worker->Free(up.surface);
        up.surface = nullptr;
        const bool ahead = madeAhead.erase(up.request) > 0;
        textures.Add(
            up.request, up.texture, frame, BytesOf,
            [this](SDL_Texture* texture) { LetGo(texture); }, ahead);
        up.texture = nullptr;
    }

    void DropUploads() {
        for (PendingUpload& up : uploads) {
            SDL_FreeSurface(up.surface);
            if (up.texture != nullptr) {
                Destroy(up.texture);
            }
        }
        uploads.clear();
    }

    // A new scene: what the worker is making for the last one is not wanted, and its first
    // frame is drawn whole, what it shows rasterized then (it is part of the scene's load).
    void NewGeneration() {
        ++generation;
        pending.clear();
        madeAhead.clear();
        pendingTexts.clear();
        DropUploads();
        DropAllReserved();
        released.Clear(Destroyer());
        DropSpares();
        sceneLoading = true;
    }

    void StartScene(int scene, int width, int height) {
        NewGeneration();
        released.SetLimit(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (const TextureRequest& request :
             textures.StartScene(scene, width, height, Destroyer())) {
            textures.Prepare(
                request, frame, [&](const TextureRequest& r) { return Rasterize(r); }, BytesOf,
                Destroyer());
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

    // Draws `count` of the list's indices from `first` with one texture.
    void DrawRange(const DrawList& list, SDL_Texture* texture, uint32_t firstIndex,
                   uint32_t count) {
        if (texture == nullptr || count == 0) {
            return;
        }
        // SDL checks every vertex it is handed on each call, so hand it only the range's own:
        // with one call per texture change, the whole frame's array made that quadratic.
        const int* indices = list.indices.data() + firstIndex;
        const auto [low, high] = std::minmax_element(indices, indices + count);
        const int first = *low;
        local.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            local[i] = indices[i] - first;
        }
        const int vertexCount = *high - first + 1;
        const Vertex* rangeVertices = InRange(list.vertices.data() + first, vertexCount);
        if (const auto share = partial.find(texture); share != partial.end()) {
            shared.assign(rangeVertices, rangeVertices + vertexCount);
            for (Vertex& v : shared) {
                v.u *= share->second.u;
                v.v *= share->second.v;
            }
            rangeVertices = shared.data();
        }
        if (software && CutForSoftware(texture, rangeVertices)) {
            SDL_RenderGeometry(renderer, texture,
                               reinterpret_cast<const SDL_Vertex*>(cutVertices.data()),
                               static_cast<int>(cutVertices.size()), cutIndices.data(),
                               static_cast<int>(cutIndices.size()));
            return;
        }
        SDL_RenderGeometry(renderer, texture, reinterpret_cast<const SDL_Vertex*>(rangeVertices),
                           vertexCount, local.data(), static_cast<int>(count));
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
        // Batches that follow one another in the list and draw from the same texture go down in
        // one call: a clear's shards and dust shrink through many sizes, each its own batch, and
        // all drawn from the one larger texture made of the picture. A call costs the GPU's
        // driver about as much as a few hundred small triangles.
        SDL_Texture* run = nullptr;
        uint32_t runFirst = 0, runCount = 0;
        for (const DrawBatch& batch : list.batches) {
            if (!OffTheFrame() && !textures.Has(batch.texture)) {
                // Making this one may let go of a smaller size the run draws from.
                DrawRange(list, run, runFirst, runCount);
                run = nullptr;
                runCount = 0;
            }
            SDL_Texture* texture = Resolve(batch.texture);
            if (texture == nullptr || batch.indexCount == 0) {
                continue;
            }
            if (texture == run && batch.firstIndex == runFirst + runCount) {
                runCount += batch.indexCount;
                continue;
            }
            DrawRange(list, run, runFirst, runCount);
            run = texture;
            runFirst = batch.firstIndex;
            runCount = batch.indexCount;
        }
        DrawRange(list, run, runFirst, runCount);
        if (sceneLoading) {
            MakeReady(list.offScreen, list.spares);
        }
        textures.Evict(frame, [this](SDL_Texture* texture) { LetGo(texture); });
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
    return _impl->Measure(fontFile, pixelSize, text);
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

bool SdlRenderDevice::Ready(const TextureRequest& request) {
    return _impl->Ready(request);
}

void SdlRenderDevice::LetGo(const TextureRequest& request) {
    _impl->textures.LetGo(request, [this](SDL_Texture* texture) { _impl->LetGo(texture); });
}

void SdlRenderDevice::ReleaseTextures() {
    _impl->NewGeneration();
    _impl->textures.Clear(_impl->Destroyer());
}

void SdlRenderDevice::StartScene(int scene, int width, int height) {
    _impl->StartScene(scene, width, height);
}

TextureMemory SdlRenderDevice::Textures() const {
    TextureMemory memory = _impl->textures.Memory();
    memory.bytes += _impl->reservedBytes + _impl->released.Memory().bytes + _impl->SpareBytes();
    memory.count += static_cast<int>(_impl->reserved.size()) + _impl->released.Memory().count +
                    static_cast<int>(_impl->spares.size());
    // A texture a picture is going up into belongs to nothing else until it is all up.
    for (const PendingUpload& up : _impl->uploads) {
        if (up.texture != nullptr) {
            memory.bytes += Impl::BytesOf(up.texture, up.request);
            ++memory.count;
        }
    }
    return memory;
}

RasterizationCounts SdlRenderDevice::Rasterizations() const {
    RasterizationCounts counts = _impl->textures.Made();
    counts.uploadedBytes = _impl->uploadedBytes;
    return counts;
}

const std::vector<TextureRequest>& SdlRenderDevice::CreatedLastFrame() const {
    return _impl->created;
}

std::vector<std::pair<TextureRequest, size_t>> SdlRenderDevice::ResidentTextures() const {
    return _impl->textures.Resident();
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
