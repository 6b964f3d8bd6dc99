// What a frame of the engine costs over drawing the same picture with SDL by hand: 250 dice
// (body and pips, 500 sprites) and 20 labels at phone size on the offscreen OpenGL renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Interleaved.h"
#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/SortingLayers.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/sdl/SdlRenderDevice.h"
#include "platform/scene/Scene.h"

namespace {

// Two benchmarks draw one shared, lazily built picture: one through the engine's scene, components
// and sorting, the other with direct SDL texture copies. Each sets up its device and textures
// untimed, runs one warm-up frame, then in the timed loop turns the dice to the angle for the
// frame number and reads a pixel back, so that both loops measure finished frames. The raw side
// repeats the engine's camera mapping, raster sizes and back-to-front order by hand, so a change
// to the scene on one side has to be made on the other too. The entry point runs both in turns and
// then prints the engine's time over the raw one, with the renderer name that the engine benchmark
// left in a global.
constexpr int kWidth = 1080;
constexpr int kHeight = 2340;
constexpr float kHalfHeight = 7.0417f;  // the game camera's orthographic size
constexpr float kPixelsPerUnit = kHeight / (2.0f * kHalfHeight);
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kDieScale = 0.39f;  // about 65 px across
constexpr float kLabelSize = 0.45f;
constexpr const char* kLayers[] = {"Board", "Dice", "Particles"};

struct Die {
    float x, y, angle, spin;  // world units, degrees, degrees per second
    platform::Color body, pips;
    int layer;  // into kLayers
    // The angle comes from the absolute time and not from adding up steps, so frame n has the same
    // angles on both sides. It isn't wrapped and may pass 360 or go below zero.
    float AngleAt(float t) const { return angle + spin * t; }
};

struct Label {
    std::string text;
    float x, y;
    platform::Color color;
};

// The same scene for both sides, from a fixed seed.
struct Picture {
    std::vector<Die> dice;
    std::vector<Label> labels;

    Picture() {
        // Each value below takes the next numbers of this one generator, and a braced list is
        // evaluated left to right, so adding or reordering a draw changes everything after it.
        std::minstd_rand rng(20240601);
        auto range = [&rng](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rng);
        };
        // Half the view's width is 7.0417 * 1080 / 2340 = 3.25 units, so x stays within 2.95 of
        // the centre. The 0.3 margin is more than half the diagonal of a 0.39 quad, about 0.276,
        // so a die's corners stay inside the picture at any angle.
        const float halfWidth = kHalfHeight * kWidth / kHeight;
        for (int i = 0; i < 250; ++i) {
            // Even dice turn anticlockwise and odd ones clockwise, at 20 to 90 degrees per second.
            const float spin = range(20.0f, 90.0f) * (i % 2 == 0 ? 1.0f : -1.0f);
            dice.push_back(
                Die{range(-halfWidth + 0.3f, halfWidth - 0.3f),
                    range(-kHalfHeight + 0.3f, kHalfHeight - 0.3f),
                    range(0.0f, 360.0f),
                    spin,
                    {range(0.3f, 1.0f), range(0.3f, 1.0f), range(0.3f, 1.0f), range(0.55f, 1.0f)},
                    {0.1f, 0.1f, range(0.1f, 0.3f), range(0.7f, 1.0f)},
                    static_cast<int>(rng() % 3)});
        }
        // Two columns at x = -1.5 and 1.5, ten rows going down by 0.65: labels 0 and 1 sit at y =
        // 6.44, labels 18 and 19 at y = 0.59. The texts run from Score 1000 to Score 3603 and all
        // differ, so each needs its own texture.
        for (int i = 0; i < 20; ++i) {
            labels.push_back(Label{"Score " + std::to_string(1000 + 137 * i),
                                   (i % 2) * 3.0f - 1.5f,
                                   kHalfHeight - 0.6f - 0.65f * static_cast<float>(i / 2),
                                   {1.0f, range(0.6f, 1.0f), range(0.2f, 1.0f), 1.0f}});
        }
    }
};

// Built on the first call and kept until the program ends, so both benchmarks may hold references
// and pointers into it.
const Picture& ThePicture() {
    static const Picture picture;
    return picture;
}

// Reading one pixel waits for the GPU to finish the frame, so a frame is timed whole.
void FinishFrame(SDL_Renderer* renderer) {
    const SDL_Rect one{0, 0, 1, 1};
    Uint32 pixel = 0;
    // The pitch is the size of the single pixel, as the rectangle is one pixel wide and high.
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    benchmark::DoNotOptimize(pixel);
}

// A copy that outlives the device, which is destroyed when its benchmark returns, long before the
// ratio is printed.
std::string g_rendererName;

void EngineFrame(benchmark::State& state) {
    std::string error;
    // Declared before the engine, which is given a bare pointer to it; locals are destroyed in
    // reverse order, so the engine goes first.
    auto device = platform::SdlRenderDevice::CreateWindowed(
        {.width = kWidth, .height = kHeight, .hidden = true}, error);
    if (device == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::Engine engine({.render = device.get(), .audio = nullptr, .presentEveryFrame = true});
    const Picture& picture = ThePicture();
    std::vector<platform::Transform*> spinning;
    // The builder captures locals by reference, so it may run only while this function is active.
    // It also fills the list of spinning transforms, which is why the timed loop has to come after
    // the start.
    platform::SceneManager::Register(0, "frame bench", [&] {
        platform::GameObject* camera = platform::Scene::CreateGameObject("Camera");
        camera->AddComponent<platform::Camera>()->SetOrthographicSize(kHalfHeight);
        camera->GetTransform().SetLocalPosition({0.0f, 0.0f, -10.0f});
        for (size_t i = 0; i < picture.dice.size(); ++i) {
            const Die& d = picture.dice[i];
            // Two orders per die keep its pips right above its own body and below the next die of
            // the same layer: die 3 gets 6 and 7, die 4 gets 8 and 9.
            const int order = 2 * static_cast<int>(i);
            platform::GameObject* die = platform::Scene::CreateGameObject("Die");
            die->AddComponent<platform::SpriteRenderer>(platform::SpriteDef{
                .sprite = "dice_body", .color = d.body, .layer = kLayers[d.layer], .order = order});
            platform::GameObject* pips = platform::Scene::CreateGameObject("Pips", die);
            pips->AddComponent<platform::SpriteRenderer>(
                platform::SpriteDef{.sprite = "dice_pips_5",
                                    .color = d.pips,
                                    .layer = kLayers[d.layer],
                                    .order = order + 1});
            die->GetTransform().SetLocalPosition({d.x, d.y, 0.0f});
            die->GetTransform().SetLocalScale({kDieScale, kDieScale, 1.0f});
            // Only the parent is turned and scaled; the pips hang below it as a child. Entry i
            // here belongs to die i of the picture, which the timed loop relies on.
            spinning.push_back(&die->GetTransform());
        }
        for (const Label& l : picture.labels) {
            platform::GameObject* label = platform::Scene::CreateGameObject("Label");
            label->AddComponent<platform::TextRenderer>(
                platform::TextDef{.text = l.text, .size = kLabelSize, .color = l.color});
            label->GetTransform().SetLocalPosition({l.x, l.y, 0.0f});
        }
    });
    engine.Start(0);
    engine.Frame(kFrameSeconds);  // rasterizes every texture before the clock runs

    int frame = 0;
    for (auto _ : state) {
        // The count is raised first, so the first timed frame shows 1/60 s and not the warm-up's
        // time zero; the raw side counts the same way.
        const float t = static_cast<float>(++frame) * kFrameSeconds;
        for (size_t i = 0; i < spinning.size(); ++i) {
            spinning[i]->SetLocalEulerAngles({0.0f, 0.0f, picture.dice[i].AngleAt(t)});
        }
        engine.Frame(kFrameSeconds);
        FinishFrame(device->NativeRenderer());
    }
    g_rendererName = device->RendererName();
    state.SetLabel(g_rendererName);
}

// The raw side: one texture per picture, rasterized up front at the size the engine picks.
struct RawSdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;

    // Textures belong to their renderer and have to go before it, and the renderer before its
    // window. Handles that were never created are skipped, so this also cleans up after an early
    // return.
    ~RawSdl() {
        for (SDL_Texture* t : textures) {
            SDL_DestroyTexture(t);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    // Takes over the surface and frees it once it is uploaded; the texture stays owned by this
    // struct, and callers only borrow it. A null surface gives null, so a failed load can be
    // passed straight in.
    SDL_Texture* Keep(SDL_Surface* surface) {
        if (surface == nullptr) {
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        textures.push_back(texture);
        return texture;
    }

    SDL_Texture* Sprite(const char* name, int pixels) {
        SDL_RWops* rw = SDL_RWFromFile(
            platform::Assets::PathOf(std::string("sprites/") + name + ".svg").c_str(), "rb");
        SDL_Surface* surface = rw != nullptr ? IMG_LoadSizedSVG_RW(rw, pixels, pixels) : nullptr;
        if (rw != nullptr) {
            // The SVG loader leaves the stream open, so it is closed here whether or not the load
            // worked.
            SDL_RWclose(rw);
        }
        return Keep(surface);
    }
};

SDL_Color Bytes(platform::Color c) {
    // Rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and so 128. Components have to
    // lie in 0 to 1, since anything beyond would wrap in the cast.
    const auto byte = [](float v) { return static_cast<Uint8>(std::lround(v * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void Draw(SDL_Renderer* renderer, SDL_Texture* texture, SDL_Color tint, const SDL_FRect& dst,
          float degrees) {
    // The tint is state of the texture, and all dice share two textures, so it has to be set again
    // before each copy.
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    // A null centre turns the quad about the middle of its destination.
    SDL_RenderCopyExF(renderer, texture, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
}

void RawSdlFrame(benchmark::State& state) {
    RawSdl sdl;
    sdl.window = SDL_CreateWindow("raw", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                  kHeight, SDL_WINDOW_HIDDEN);
    sdl.renderer = sdl.window != nullptr
                       ? SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED)
                       : nullptr;
    // When there is no renderer the font library isn't started at all, so this return has nothing
    // to shut down; the later exits each pair with the start here.
    if (sdl.renderer == nullptr || TTF_Init() != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const Picture& picture = ThePicture();
    const float diePixels = kDieScale * kPixelsPerUnit;
    SDL_Texture* body = sdl.Sprite("dice_body", platform::PixelBucket(diePixels));
    SDL_Texture* pips = sdl.Sprite("dice_pips_5", platform::PixelBucket(diePixels));

    const float labelPixels = kLabelSize * kPixelsPerUnit;
    const int fontPixels = platform::PixelBucket(labelPixels);
    TTF_Font* font =
        TTF_OpenFont(platform::Assets::FontPath(platform::FONT_BODY).c_str(), fontPixels);
    struct DrawnLabel {
        SDL_Texture* texture;
        SDL_FRect dst;
        SDL_Color tint;
    };
    std::vector<DrawnLabel> labels;
    for (const Label& l : picture.labels) {
        SDL_Texture* texture =
            sdl.Keep(TTF_RenderUTF8_Blended(font, l.text.c_str(), {255, 255, 255, 255}));
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        // Scales from the rasterized font size back to the wanted 74.8 pixels. Were the bucket 96,
        // k would be about 0.78 and a text 300 pixels wide would be drawn about 234 wide.
        const float k = labelPixels / static_cast<float>(fontPixels);
        const float pw = static_cast<float>(w) * k, ph = static_cast<float>(h) * k;
        // World origin is the window's centre and y is flipped; half the size is taken off because
        // SDL wants the top left corner. Label 0 at (-1.5, 6.44) is centred near pixel (291, 100).
        labels.push_back({texture,
                          {kWidth * 0.5f + l.x * kPixelsPerUnit - pw * 0.5f,
                           kHeight * 0.5f - l.y * kPixelsPerUnit - ph * 0.5f, pw, ph},
                          Bytes(l.color)});
    }
    TTF_CloseFont(font);
    if (body == nullptr || pips == nullptr || labels.front().texture == nullptr) {
        state.SkipWithError("cannot rasterize the pictures");
        TTF_Quit();
        return;
    }
    // Back to front as the engine sorts: by layer, then by creation.
    std::vector<const Die*> backToFront;
    for (const Die& d : picture.dice) {
        backToFront.push_back(&d);
    }
    // The sort key is the engine's own index for the layer name, so the order of the local name
    // table doesn't matter. Stability keeps dice of one layer in creation order.
    std::ranges::stable_sort(backToFront, {}, [](const Die* d) {
        return platform::SortingLayers::IndexOf(kLayers[d->layer]);
    });

    const auto frameAt = [&](float t) {
        SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl.renderer);
        for (const Die* d : backToFront) {
            const SDL_FRect dst{kWidth * 0.5f + d->x * kPixelsPerUnit - diePixels * 0.5f,
                                kHeight * 0.5f - d->y * kPixelsPerUnit - diePixels * 0.5f,
                                diePixels, diePixels};
            // The world turns anticlockwise with y up; SDL turns clockwise with y down.
            const float degrees = -d->AngleAt(t);
            Draw(sdl.renderer, body, Bytes(d->body), dst, degrees);
            Draw(sdl.renderer, pips, Bytes(d->pips), dst, degrees);
        }
        // Labels come after all the dice, so they lie on top, and they reuse the rectangles worked
        // out before the clock ran.
        for (const DrawnLabel& l : labels) {
            Draw(sdl.renderer, l.texture, l.tint, l.dst, 0.0f);
        }
        SDL_RenderPresent(sdl.renderer);
        FinishFrame(sdl.renderer);
    };
    frameAt(0.0f);  // the driver compiles its shaders on the first frame, as on the engine's side

    int frame = 0;
    for (auto _ : state) {
        frameAt(static_cast<float>(++frame) * kFrameSeconds);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl.renderer, &info);
    state.SetLabel(info.name);
    TTF_Quit();
}

// Real time: most of a frame is spent on the GL driver's own threads.
BENCHMARK(EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
// The function names become the benchmark names that the ratio is looked up by, so renaming one
// means changing the strings there too.
BENCHMARK(RawSdlFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints the table as usual, then the engine's frame time over the raw one (medians when the
// run has repetitions).
class RatioReporter final : public bench::MedianReporter {
public:
    void PrintRatio() const {
        double engine = 0.0, raw = 0.0;
        // Nothing is printed unless both times were found, for example not when a filter left one
        // side out.
        if (Ratio("EngineFrame", "RawSdlFrame", engine, raw)) {
            std::printf("renderer: %s\nengine %.3f ms, raw SDL %.3f ms, engine/raw = %.3f\n",
                        g_rendererName.c_str(), engine, raw, engine / raw);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The GL driver frees its per-frame buffers at the top of the heap; whether glibc hands those
    // pages back (and faults them in again next frame) depends on what else the heap holds, which
    // swung one side by 2x between runs. Keeping freed memory takes the heap layout out of it.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    if (!bench::StartSdl(SDL_INIT_VIDEO)) {
        return 1;
    }
    RatioReporter reporter;
    if (!bench::RunInterleaved(argc, argv, 5, reporter)) {
        return 1;
    }
    // Has to follow the run, which is what feeds the reporter its times and sets the renderer
    // name.
    reporter.PrintRatio();
    SDL_Quit();
    return 0;
}
