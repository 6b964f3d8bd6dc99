// Texture memory over a whole visit, drawn on the offscreen OpenGL device at phone size and at
// twice that: the title, the four tutorial pages, a game with the pause menu played to the end,
// another game, and back to the title. For each scene, the most texture bytes the device held at
// once, beside the art's bytes at the sizes drawn: every picture the scene showed, at the largest
// size it was drawn on screen (the part inside the screen), four bytes a pixel.
// Usage: ozrith_texture_bench [WIDTHxHEIGHT ...]   (default 1080x2340 2160x4680)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/Script.h"
#include "bench/BenchSupport.h"
#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "platform/scene/Scene.h"
#include "scenes/Scenes.h"

namespace {

using namespace platform;

constexpr const char* kVisit = R"(frames 30
tap button:How To Play
frames 10
tap button:Next
frames 10
tap button:Next
frames 10
tap button:Next
frames 10
tap button:Exit
frames 10
tap button:Play
until PLAY
tap button:pause
frames 40
tap button:Resume
until PLAY
autoplay
frames 90
tap button:Try Again
until PLAY
autoplay 3
until PLAY
tap button:pause
frames 40
tap button:Exit
frames 60
)";

constexpr double kMB = 1024.0 * 1024.0;

struct Tally {
    std::string scene;
    size_t peak = 0;                      // bytes resident at most
    std::map<std::string, double> floor;  // picture -> its largest on-screen bytes
    int frames = 0;
    std::vector<std::pair<TextureRequest, size_t>> atPeak;  // what was resident then

    double FloorBytes() const {
        double sum = 0.0;
        for (const auto& [_, b] : floor) {
            sum += b;
        }
        return sum;
    }
};

std::string PictureOf(const TextureRequest& r) {
    if (r.kind == TextureRequest::Kind::Sprite) {
        return "sprite " + Assets::Sprite(r.asset).name;
    }
    const TextLine& line = TextCache::Get(r.asset);
    return "text " + line.font + " " + line.text;
}

float Distance(const Vertex& a, const Vertex& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Every quad of the frame: the whole picture's drawn size, cut to the screen.
void Measure(const DrawList& list, Tally& scene, Tally& session) {
    const auto screenW = static_cast<float>(list.width), screenH = static_cast<float>(list.height);
    for (const DrawBatch& b : list.batches) {
        const std::string picture = PictureOf(b.texture);
        const float wholeW =
            static_cast<float>(b.texture.width) / static_cast<float>(b.texture.TexelWidth());
        const float wholeH =
            static_cast<float>(b.texture.height) / static_cast<float>(b.texture.TexelHeight());
        for (uint32_t i = 0; i + 5 < b.indexCount; i += 6) {
            const int base = list.indices[b.firstIndex + i];
            const Vertex* q = &list.vertices[static_cast<size_t>(base)];
            const float du = std::fabs(q[1].u - q[0].u), dv = std::fabs(q[3].v - q[0].v);
            if (du < 1e-6f || dv < 1e-6f) {
                continue;
            }
            const float w = std::min(screenW, Distance(q[0], q[1]) / du * wholeW);
            const float h = std::min(screenH, Distance(q[0], q[3]) / dv * wholeH);
            const double bytes = std::ceil(w) * std::ceil(h) * 4.0;
            for (Tally* t : {&scene, &session}) {
                double& best = t->floor[picture];
                best = std::max(best, bytes);
            }
        }
    }
}

bool Visit(int width, int height) {
    bench::PrepareGame("ozrith-texture-bench", 9);
    std::string error;
    auto device = bench::OffscreenDevice(width, height, error);
    if (device == nullptr) {
        std::fprintf(stderr, "no offscreen window: %s\n", error.c_str());
        return false;
    }
    bench::TappedDevice tap(*device);
    std::vector<Tally> scenes;
    Tally session{"whole visit", 0, {}, 0, {}};
    // A load releases the old scene's textures once the new scene is built: a new tally starts.
    tap.beforeRelease = [&] { scenes.push_back({SceneManager::ActiveSceneName(), 0, {}, 0, {}}); };
    tap.onSubmit = [&](const DrawList& list) {
        Tally& scene = scenes.back();
        if (scene.scene.empty()) {
            scene.scene = SceneManager::ActiveSceneName();
        }
        const size_t resident = device->Textures().bytes;
        scene.peak = std::max(scene.peak, resident);
        if (resident > session.peak) {
            session.peak = resident;
            session.atPeak = device->ResidentTextures();
        }
        ++scene.frames;
        ++session.frames;
        Measure(list, scene, session);
    };
    {
        Engine engine(EngineConfig{.render = &tap, .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine.Start(0);
        app::Driver driver(engine, [](const std::string&) {});
        const app::ParsedScript script = app::ParseScript(kVisit);
        const app::DriverResult result = driver.Run(script);
        if (result.exitCode != 0) {
            std::fprintf(stderr, "the visit stopped: %s\n", result.error.c_str());
        }
    }
    Services::Reset();

    std::printf("\n%dx%d (%s)\n%-14s %7s %12s %12s %7s\n", width, height,
                device->RendererName().c_str(), "scene", "frames", "resident MB", "art MB",
                "ratio");
    for (const Tally& t : scenes) {
        if (t.frames == 0) {
            continue;
        }
        std::printf("%-14s %7d %12.1f %12.1f %7.2f\n", t.scene.c_str(), t.frames,
                    static_cast<double>(t.peak) / kMB, t.FloorBytes() / kMB,
                    static_cast<double>(t.peak) / t.FloorBytes());
    }
    std::printf("%-14s %7d %12.1f %12.1f %7.2f\n", session.scene.c_str(), session.frames,
                static_cast<double>(session.peak) / kMB, session.FloorBytes() / kMB,
                static_cast<double>(session.peak) / session.FloorBytes());
    auto& held = session.atPeak;
    std::sort(held.begin(), held.end(), [](auto& a, auto& b) { return a.second > b.second; });
    size_t texts = 0;
    for (const auto& [request, bytes] : held) {
        texts += request.kind == TextureRequest::Kind::Text ? bytes : 0;
    }
    std::printf("at its most: %zu textures, %.1f MB of text; the largest:", held.size(),
                static_cast<double>(texts) / kMB);
    for (size_t k = 0; k < held.size() && k < 10; ++k) {
        const TextureRequest& r = held[k].first;
        std::printf(" %s %dx%d %.1f,", PictureOf(r).c_str(), r.TexelWidth(), r.TexelHeight(),
                    static_cast<double>(held[k].second) / kMB);
    }
    std::printf(" MB\nits lines of text:");
    for (const auto& [r, bytes] : held) {
        if (r.kind == TextureRequest::Kind::Text) {
            const TextLine& line = TextCache::Get(r.asset);
            std::printf(" \"%s\" %d px %dx%d,", line.text.c_str(), line.pixelSize, r.width,
                        r.height);
        }
    }
    std::printf("\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::StartSdl(SDL_INIT_VIDEO)) {
        return 1;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT ...]\n", argv[0]);
            return 2;
        }
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) {
        sizes = {{1080, 2340}, {2160, 4680}};
    }
    int status = 0;
    for (const auto& [w, h] : sizes) {
        status |= Visit(w, h) ? 0 : 1;
    }
    SDL_Quit();
    return status;
}
