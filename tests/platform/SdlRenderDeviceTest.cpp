// The headless SDL device: it draws a real scene with the game's own pictures and fonts into a PNG
// of the layout's size, the same bytes every time, and measures text with the real fonts.
#include "platform/render/sdl/SdlRenderDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TextureCache.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/SpriteFolder.h"
#include "support/TempDir.h"

namespace {

using platform::Scene;
using platform::SdlRenderDevice;

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t BigEndian(const std::vector<unsigned char>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

// One texture drawn over the whole of a 200 x 200 window on black.
platform::DrawList WholeWindow(const platform::TextureRequest& request) {
    platform::DrawList list;
    list.width = list.height = 200;
    list.clear = platform::Color::Black();
    const auto corner = [](float x, float y, float u, float v) {
        return platform::Vertex{x, y, 255, 255, 255, 255, u, v};
    };
    list.vertices = {corner(0, 200, 0, 1), corner(200, 200, 1, 1), corner(200, 0, 1, 0),
                     corner(0, 0, 0, 0)};
    list.indices = {0, 1, 2, 0, 2, 3};
    list.batches = {platform::DrawBatch{request, 0, 6}};
    return list;
}

constexpr int DEVICE_SCENE = 970;

class SdlRenderDeviceTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        _root = platform::Assets::Root();
        platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
    }
    void TearDown() override {
        platform::Assets::SetRoot(_root);
        CleanEngine::TearDown();
    }
    std::string _root;
    testsupport::TempDir _dir;
};

TEST_F(SdlRenderDeviceTest, ScreenshotIsAPngOfTheLayoutAndTheSameEveryTime) {
    std::string error;
    auto device = SdlRenderDevice::CreateHeadless(90, 195, error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->OutputWidth(), 90);
    EXPECT_EQ(device->OutputHeight(), 195);
    platform::SceneManager::Register(DEVICE_SCENE, "DEVICE_TEST", [] {
        auto* camera = Scene::CreateGameObject("Camera")->AddComponent<platform::Camera>();
        camera->SetBackgroundColor({0.1f, 0.2f, 0.3f, 1.0f});
        Scene::CreateGameObject("Die")->AddComponent<platform::SpriteRenderer>(
            platform::SpriteDef{.sprite = "dice_body", .color = {0.9f, 0.3f, 0.3f, 1.0f}});
        Scene::CreateGameObject("Label")->AddComponent<platform::TextRenderer>(
            platform::TextDef{.text = "Ozrith\nwatches", .font = platform::FONT_TITLE});
    });
    platform::Engine engine(platform::EngineConfig{.render = device.get()});
    engine.Start(DEVICE_SCENE);
    engine.Frame(1.0f / 60.0f);
    ASSERT_GT(engine.LastFrame().batches.size(), 2u);

    const std::string first = _dir.File("first.png"), second = _dir.File("second.png");
    ASSERT_TRUE(engine.Screenshot(first));
    ASSERT_TRUE(engine.Screenshot(second));
    const auto bytes = ReadAll(first);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(bytes, 16), 90u);
    EXPECT_EQ(BigEndian(bytes, 20), 195u);
    EXPECT_EQ(ReadAll(second), bytes) << "headless pictures are fit for golden files";

    EXPECT_FALSE(engine.Screenshot(_dir.File("no/such/folder/shot.png")));
}

TEST_F(SdlRenderDeviceTest, RealFontsMeasureWiderTextWider) {
    std::string error;
    auto device = SdlRenderDevice::CreateHeadless(32, 32, error);
    ASSERT_NE(device, nullptr) << error;
    const std::string font = platform::Assets::FontPath(platform::FONT_BODY);
    const auto one = device->MeasureText(font, 64, "8");
    const auto four = device->MeasureText(font, 64, "8888");
    EXPECT_GT(one.width, 10);
    EXPECT_GT(one.height, 40);
    EXPECT_NEAR(four.width, 4 * one.width, one.width / 2);
    EXPECT_EQ(four.height, one.height);
    const auto missing = device->MeasureText(_dir.File("Gone.ttf"), 64, "8");
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.height, 0);
}

TEST_F(SdlRenderDeviceTest, ABigPictureDrawnBigIsMappedRightOnTheSoftwareRenderer) {
    // Red on its left half, blue on its right, 4096 texels wide: enough, at this screen size, to
    // overflow the software renderer's texture arithmetic if it were handed the quad whole.
    testsupport::SpriteFolder folder;
    std::ofstream(folder.Folder().File("sprites/big_halves.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 6400 100\">"
           "<rect width=\"3200\" height=\"100\" fill=\"#ff0000\"/>"
           "<rect x=\"3200\" width=\"3200\" height=\"100\" fill=\"#0000ff\"/></svg>";
    const platform::TextureRequest picture{platform::TextureRequest::Kind::Sprite,
                                           platform::Assets::SpriteId("big_halves"), 4096, 64};
    std::string error;
    auto device = SdlRenderDevice::CreateHeadless(1200, 1200, error);
    ASSERT_NE(device, nullptr) << error;

    struct Case {
        const char* name;
        float left, right;  // the quad's edges, in pixels
        float beyond;       // how far the texture coordinates overshoot 0..1 by rounding
    };
    const Case cases[] = {{"the whole screen", 0.0f, 1200.0f, 0.0f},
                          {"three screens wide", -1200.0f, 2400.0f, 0.0f},
                          {"a picture cut a rounding error too wide", 0.0f, 1200.0f, 1e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DrawList list;
        list.width = list.height = 1200;
        const auto corner = [](float x, float y, float u, float v) {
            return platform::Vertex{x, y, 255, 255, 255, 255, u, v};
        };
        // Corners as the game lays them out: counter-clockwise from the bottom left.
        const float lo = -c.beyond, hi = 1.0f + c.beyond;
        list.vertices = {corner(c.left, 1200, lo, hi), corner(c.right, 1200, hi, hi),
                         corner(c.right, 0, hi, lo), corner(c.left, 0, lo, lo)};
        list.indices = {0, 1, 2, 0, 2, 3};
        list.batches = {platform::DrawBatch{picture, 0, 6}};
        device->Submit(list);

        std::vector<uint32_t> pixels(1200 * 1200);
        ASSERT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), 1200 * 4),
                  0);
        const float middle = (c.left + c.right) / 2.0f, half = (c.right - c.left) / 2.0f;
        for (int y : {10, 600, 1190}) {
            for (float k : {0.1f, 0.45f, 0.55f, 0.9f}) {
                const float x = middle + (k - 0.5f) * 2.0f * half;
                if (x < 0.0f || x >= 1200.0f) {
                    continue;
                }
                const uint32_t want = k < 0.5f ? 0xFFFF0000u : 0xFF0000FFu;
                EXPECT_EQ(pixels[static_cast<size_t>(y) * 1200 + static_cast<size_t>(x)], want)
                    << "at " << x << "," << y;
            }
        }
    }
}

// A window rasterizes what a scene's first frame shows on it (that is the scene's load); after it,
// never on the frame: a new picture is drawn once made on the device's own thread, and the nearest
// size made is drawn while a larger one is made.
TEST_F(SdlRenderDeviceTest, AWindowRasterizesOffTheFrameAndDrawsTheNearestSizeMeanwhile) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("async_red", "circle", "#ff0000");
    folder.AddFilled("async_blue", "circle", "#0000ff");
    const uint32_t red = platform::Assets::SpriteId("async_red");
    const uint32_t blue = platform::Assets::SpriteId("async_blue");
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const auto frame = [&](uint32_t picture, int size) {
        device->Submit(WholeWindow(
            platform::TextureRequest{platform::TextureRequest::Kind::Sprite, picture, size, size}));
        std::vector<uint32_t> pixels(200 * 200);
        EXPECT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), 200 * 4),
                  0);
        return pixels[100 * 200 + 100];
    };
    // Frames go on (each one cheap) until the worker's texture is in, for at most ten seconds.
    const auto drawUntil = [&](uint32_t picture, int size, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame(picture, size);
            std::this_thread::yield();
        }
        return frame(picture, size);
    };
    const auto made = [&] { return device->Rasterizations().onFrame.sprites; };

    EXPECT_EQ(frame(red, 64), 0xFFFF0000u) << "the scene's first frame is drawn whole";
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(frame(blue, 64), 0xFF000000u) << "nothing drawn while a new picture is made";
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(drawUntil(blue, 64, [&] { return made() == 2; }), 0xFF0000FFu);
    EXPECT_EQ(frame(blue, 48), 0xFF0000FFu) << "a smaller size is drawn from the one made";
    EXPECT_EQ(frame(blue, 128), 0xFF0000FFu) << "a larger one is drawn from the nearest meanwhile";
    EXPECT_EQ(drawUntil(blue, 128, [&] { return made() == 3; }), 0xFF0000FFu);
    EXPECT_EQ(device->Textures().count, 2) << "the larger blue retired the smaller";
    EXPECT_EQ(made(), 3);
}

// After a window's first frame a line of text is made off the frame too, and a large picture
// made there reaches the GPU in bands over several frames, never more than a frame's share at
// once, and is drawn only once all of it is up.
TEST_F(SdlRenderDeviceTest, AWindowMakesTextOffTheFrameAndSpreadsLargeUploads) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("upload_green", "rect", "#00ff00");
    std::filesystem::copy(std::string(OZRITH_TEST_ASSETS) + "/fonts",
                          folder.Folder().File("fonts"));
    const uint32_t green = platform::Assets::SpriteId("upload_green");
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const auto frame = [&](const platform::TextureRequest& request) {
        device->Submit(WholeWindow(request));
        uint32_t pixel = 0;
        const SDL_Rect middle{100, 100, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), &middle, SDL_PIXELFORMAT_ARGB8888,
                                       &pixel, 4),
                  0);
        return pixel;
    };
    const platform::TextureRequest small{platform::TextureRequest::Kind::Sprite, green, 32, 32};
    EXPECT_EQ(frame(small), 0xFF00FF00u) << "the scene's first frame is drawn whole";

    const uint32_t id = platform::TextCache::Intern(platform::FONT_BODY, 40, "1250");
    const platform::TextSize size =
        device->MeasureText(platform::Assets::FontPath(platform::FONT_BODY), 40, "1250");
    const platform::TextureRequest line{platform::TextureRequest::Kind::Text, id, size.width,
                                        size.height};
    EXPECT_FALSE(device->Ready(line)) << "a new line is made off the frame";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!device->Ready(line) && std::chrono::steady_clock::now() < deadline) {
        frame(small);
        std::this_thread::yield();
    }
    EXPECT_TRUE(device->Ready(line));
    EXPECT_EQ(device->Rasterizations().onFrame.texts, 1);
    EXPECT_EQ(device->Textures().count, 2) << "the line was made";

    const auto bigDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A frame's share is a quarter of a megabyte: 1024 x 1024 (or the step larger made of a
    // picture that grows) takes sixteen frames or more.
    constexpr size_t kShare = size_t{256} << 10;
    const platform::TextureRequest big{platform::TextureRequest::Kind::Sprite, green, 1024, 1024};
    const size_t bigBytes = size_t{1024} * 1024 * 4;
    size_t before = device->Rasterizations().uploadedBytes;
    const size_t start = before;
    int uploadFrames = 0;
    // Waited for by the picture itself: on a loaded machine the line above, drawn no more, may
    // go idle and leave before the picture is in.
    while (!device->Ready(big) && std::chrono::steady_clock::now() < bigDeadline) {
        // Meanwhile the nearest size made is drawn, never the rows already up.
        EXPECT_EQ(frame(big), 0xFF00FF00u);
        const size_t now = device->Rasterizations().uploadedBytes;
        EXPECT_LE(now - before, kShare) << "a frame uploads at most its share";
        if (now > before) {
            ++uploadFrames;
            EXPECT_GE(device->Textures().bytes, bigBytes) << "counted while it goes up";
        }
        before = now;
        std::this_thread::yield();
    }
    // It joined the textures on the frame its last band went up, not before.
    const size_t total = device->Rasterizations().uploadedBytes - start;
    EXPECT_TRUE(device->Ready(big));
    EXPECT_GE(total, bigBytes);
    EXPECT_GE(uploadFrames, static_cast<int>((total + kShare - 1) / kShare));
    EXPECT_EQ(frame(big), 0xFF00FF00u);
}

}  // namespace

namespace {

// Two quads side by side, the left half and the right half of a 200 x 200 layout, each its own
// batch with its own request, one after the other in the list.
platform::DrawList Halves(const platform::TextureRequest& left,
                          const platform::TextureRequest& right) {
    platform::DrawList list;
    list.width = list.height = 200;
    list.clear = platform::Color::Black();
    const auto corner = [](float x, float y, float u, float v) {
        return platform::Vertex{x, y, 255, 255, 255, 255, u, v};
    };
    for (const float x : {0.0f, 100.0f}) {
        const int base = static_cast<int>(list.vertices.size());
        list.vertices.insert(list.vertices.end(), {corner(x, 200, 0, 1), corner(x + 100, 200, 1, 1),
                                                   corner(x + 100, 0, 1, 0), corner(x, 0, 0, 0)});
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            list.indices.push_back(base + i);
        }
    }
    list.batches = {platform::DrawBatch{left, 0, 6}, platform::DrawBatch{right, 6, 6}};
    return list;
}

}  // namespace

// Batches one after the other that draw from one texture go down together; one that needs a new
// size first draws what came before it, since the new size lets the smaller one go.
TEST_F(SdlRenderDeviceTest, BatchesOfOneTextureDrawTogetherAndANewSizeNeverLosesTheOneBefore) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("merge_red", "rect", "#ff0000");
    const uint32_t red = platform::Assets::SpriteId("merge_red");
    const auto sized = [&](int size) {
        return platform::TextureRequest{platform::TextureRequest::Kind::Sprite, red, size, size};
    };
    struct Case {
        const char* name;
        int left, right;
        int textures;  // held after the frame
    };
    for (const Case& c : {Case{"the second drawn from the first's texture", 64, 48, 1},
                          Case{"the second a size that retires the first's", 64, 200, 1},
                          Case{"two sizes neither covers", 200, 32, 2}}) {
        std::string error;
        auto device = SdlRenderDevice::CreateHeadless(200, 200, error);
        ASSERT_NE(device, nullptr) << error;
        device->Submit(Halves(sized(c.left), sized(c.right)));
        std::vector<uint32_t> pixels(200 * 200);
        ASSERT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), 200 * 4),
                  0);
        EXPECT_EQ(pixels[100 * 200 + 50], 0xFFFF0000u) << c.name << ": the left half";
        EXPECT_EQ(pixels[100 * 200 + 150], 0xFFFF0000u) << c.name << ": the right half";
        EXPECT_EQ(device->Textures().count, c.textures) << c.name;
    }
}

// A sprite off screen when a window's scene loads (a curtain waiting below the screen) is made
// on the worker into a texture created on the load's frame: when it comes on, no frame of play
// has created a texture for it, and it draws whole.
TEST_F(SdlRenderDeviceTest, AWindowCreatesTexturesForSpritesOffScreenAtTheLoad) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("ahead_green", "rect", "#00ff00");
    folder.AddFilled("ahead_blue", "rect", "#0000ff");
    const platform::TextureRequest shown{platform::TextureRequest::Kind::Sprite,
                                         platform::Assets::SpriteId("ahead_blue"), 64, 64};
    const platform::TextureRequest waiting{platform::TextureRequest::Kind::Sprite,
                                           platform::Assets::SpriteId("ahead_green"), 512, 1024};
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const auto middle = [&] {
        uint32_t pixel = 0;
        const SDL_Rect at{100, 100, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), &at, SDL_PIXELFORMAT_ARGB8888,
                                       &pixel, 4),
                  0);
        return pixel;
    };
    platform::DrawList load = WholeWindow(shown);
    load.offScreen = {waiting};
    device->Submit(load);
    EXPECT_EQ(middle(), 0xFF0000FFu);
    ASSERT_EQ(device->CreatedLastFrame().size(), 1u) << "created on the load's frame";
    EXPECT_EQ(device->CreatedLastFrame()[0].asset, waiting.asset);

    // It comes on once it is up; no frame until then, nor the one that draws it, creates one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t pixel = 0;
    int created = 0;
    while (pixel != 0xFF00FF00u && std::chrono::steady_clock::now() < deadline) {
        device->Submit(WholeWindow(waiting));
        created += static_cast<int>(device->CreatedLastFrame().size());
        pixel = middle();
        std::this_thread::yield();
    }
    EXPECT_EQ(pixel, 0xFF00FF00u);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(device->Rasterizations().ahead.sprites + device->Rasterizations().onFrame.sprites, 2);
}

// A line of text a scene's load names for later is made on the worker into a texture created on
// the load's frame, and stays through the sweep of idle lines until a frame draws it: the frame
// that shows it creates nothing.
TEST_F(SdlRenderDeviceTest, AWindowMakesALineNamedAtTheLoadAndKeepsItUntilItIsShown) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("later_blue", "rect", "#0000ff");
    std::filesystem::copy(std::string(OZRITH_TEST_ASSETS) + "/fonts",
                          folder.Folder().File("fonts"));
    const platform::TextureRequest shown{platform::TextureRequest::Kind::Sprite,
                                         platform::Assets::SpriteId("later_blue"), 64, 64};
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const uint32_t id = platform::TextCache::Intern(platform::FONT_TITLE, 48, "GAME OVER");
    const platform::TextSize size =
        device->MeasureText(platform::Assets::FontPath(platform::FONT_TITLE), 48, "GAME OVER");
    platform::TextureRequest later{platform::TextureRequest::Kind::Text, id, size.width,
                                   size.height};
    later.words = platform::TextCache::Get(id).words;
    platform::DrawList load = WholeWindow(shown);
    load.offScreen = {later};
    device->Submit(load);
    ASSERT_EQ(device->CreatedLastFrame().size(), 1u) << "created on the load's frame";
    EXPECT_EQ(device->CreatedLastFrame()[0].kind, platform::TextureRequest::Kind::Text);

    // Once it is in, longer than an idle line is kept.
    int created = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (device->Textures().count < 2 && std::chrono::steady_clock::now() < deadline) {
        device->Submit(WholeWindow(shown));
        created += static_cast<int>(device->CreatedLastFrame().size());
        std::this_thread::yield();
    }
    ASSERT_EQ(device->Textures().count, 2) << "the line is in";
    for (uint64_t i = 0; i < 2 * platform::TextureCache<int>::kIdleTextFrames; ++i) {
        device->Submit(WholeWindow(shown));
        created += static_cast<int>(device->CreatedLastFrame().size());
    }
    EXPECT_TRUE(device->Ready(later)) << "still there when it is shown";
    device->Submit(WholeWindow(later));
    created += static_cast<int>(device->CreatedLastFrame().size());
    EXPECT_EQ(created, 0);
}

// A size of a picture a larger one made redundant is kept, not destroyed, and the next picture
// of its size made off the frame takes it up instead of creating a texture on its frame: drawn
// with its own pixels, while the texture still drawn beside it is never the one handed out.
TEST_F(SdlRenderDeviceTest, AWindowReusesATextureLetGoForThePictureOfItsSize) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("reuse_green", "rect", "#00ff00");
    folder.AddFilled("reuse_blue", "rect", "#0000ff");
    folder.AddFilled("reuse_red", "rect", "#ff0000");
    const auto sprite = [](const char* name, int size) {
        return platform::TextureRequest{platform::TextureRequest::Kind::Sprite,
                                        platform::Assets::SpriteId(name), size, size};
    };
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    device->StartScene(DEVICE_SCENE, 200, 200);
    int created = 0;
    // Draws the list until both halves show their colours and `awaited` is in; false if never.
    const auto until = [&](const platform::DrawList& list, uint32_t left, uint32_t right,
                           const platform::TextureRequest& awaited) {
        created = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<uint32_t> pixels(200 * 200);
        while (std::chrono::steady_clock::now() < deadline) {
            device->Submit(list);
            created += static_cast<int>(device->CreatedLastFrame().size());
            EXPECT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), nullptr,
                                           SDL_PIXELFORMAT_ARGB8888, pixels.data(), 200 * 4),
                      0);
            const uint32_t l = pixels[100 * 200 + 50], r = pixels[100 * 200 + 150];
            EXPECT_TRUE(l == left || l == 0xFF000000u) << std::hex << l;
            if (l == left && r == right && device->Ready(awaited)) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    };
    const platform::TextureRequest small = sprite("reuse_green", 100);
    const platform::TextureRequest large = sprite("reuse_green", 200);
    const platform::TextureRequest blue = sprite("reuse_blue", 100);
    device->Submit(WholeWindow(blue));  // the load's frame, drawn whole
    ASSERT_TRUE(until(Halves(small, small), 0xFF00FF00u, 0xFF00FF00u, small));
    EXPECT_EQ(created, 1) << "the first size made off the frame creates its texture";
    ASSERT_TRUE(until(Halves(large, large), 0xFF00FF00u, 0xFF00FF00u, large));
    EXPECT_EQ(device->Textures().count, 3) << "blue, the large green and the small one kept";

    // A new picture at the small green's size: made off the frame into the kept texture, the
    // large green drawn beside it all along.
    const platform::TextureRequest red = sprite("reuse_red", 100);
    ASSERT_TRUE(until(Halves(large, red), 0xFF00FF00u, 0xFFFF0000u, red));
    EXPECT_EQ(created, 0) << "no texture created for it";
    EXPECT_EQ(device->Textures().count, 3) << "blue, the large green and red in the kept one";
    device->ReleaseTextures();  // a new scene: everything goes, what is kept too
    EXPECT_EQ(device->Textures().count, 0);
}

namespace {

// The request for a line of text as a text renderer makes it: its words at their measured size.
platform::TextureRequest LineRequest(platform::RenderDevice& device, const char* font,
                                     int pixelSize, const char* text) {
    const uint32_t id = platform::TextCache::Intern(font, pixelSize, text);
    const platform::TextSize size =
        device.MeasureText(platform::Assets::FontPath(font), pixelSize, text);
    platform::TextureRequest r{platform::TextureRequest::Kind::Text, id, size.width, size.height};
    r.words = platform::TextCache::Get(id).words;
    return r;
}

// Submits `list` until `awaited` is made (the worker's pace, 30 s at most); the textures the
// frames created meanwhile.
int SubmitUntilReady(SdlRenderDevice& device, const platform::DrawList& list,
                     const platform::TextureRequest& awaited) {
    int created = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!device.Ready(awaited) && std::chrono::steady_clock::now() < deadline) {
        device.Submit(list);
        created += static_cast<int>(device.CreatedLastFrame().size());
        std::this_thread::yield();
    }
    return created;
}

}  // namespace

// A line of text growing past every size made of it (a popup's words as its plate opens) is made
// a step larger than asked in a window, so the sizes it grows through next need no texture.
TEST_F(SdlRenderDeviceTest, AWindowMakesAGrowingLineOfTextAStepLarger) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("grow_blue", "rect", "#0000ff");
    std::filesystem::copy(std::string(OZRITH_TEST_ASSETS) + "/fonts",
                          folder.Folder().File("fonts"));
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const platform::DrawList list = WholeWindow(
        {platform::TextureRequest::Kind::Sprite, platform::Assets::SpriteId("grow_blue"), 32, 32});
    device->Submit(list);  // the load's frame
    const auto line = [&](int pixelSize) {
        return LineRequest(*device, platform::FONT_BODY, pixelSize, "Double");
    };
    const auto waitFor = [&](const platform::TextureRequest& r) {
        SubmitUntilReady(*device, list, r);
        return device->Ready(r);
    };
    EXPECT_FALSE(device->Ready(line(40)));
    EXPECT_FALSE(device->Ready(line(42))) << "it waits for the size being made";
    ASSERT_TRUE(waitFor(line(40)));
    EXPECT_EQ(device->Rasterizations().onFrame.texts, 1) << "the first size as asked";
    EXPECT_FALSE(device->Ready(line(42))) << "a larger size is made";
    ASSERT_TRUE(waitFor(line(42)));
    EXPECT_EQ(device->Rasterizations().onFrame.texts, 2);
    for (const int pixelSize : {44, 46, 48}) {
        EXPECT_TRUE(device->Ready(line(pixelSize))) << pixelSize << " px: drawn from the larger";
    }
    EXPECT_EQ(device->Rasterizations().onFrame.texts, 2);
    EXPECT_EQ(device->Textures().count, 2) << "the blue and one line: 40 px went";
}

namespace {

// Lines of text drawn half as large again as made (so filtering reaches past their edges), each
// with its top left corner at (10, top), on black.
platform::DrawList Lines(const std::vector<std::pair<platform::TextureRequest, float>>& placed) {
    platform::DrawList list;
    list.width = list.height = 200;
    list.clear = platform::Color::Black();
    for (const auto& [request, top] : placed) {
        const float x0 = 10.0f, x1 = x0 + 1.5f * static_cast<float>(request.width);
        const float y0 = top, y1 = top + 1.5f * static_cast<float>(request.height);
        const int base = static_cast<int>(list.vertices.size());
        list.vertices.insert(list.vertices.end(), {{x0, y1, 255, 255, 255, 255, 0, 1},
                                                   {x1, y1, 255, 255, 255, 255, 1, 1},
                                                   {x1, y0, 255, 255, 255, 255, 1, 0},
                                                   {x0, y0, 255, 255, 255, 255, 0, 0}});
        const auto first = static_cast<uint32_t>(list.indices.size());
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            list.indices.push_back(base + i);
        }
        list.batches.push_back(platform::DrawBatch{request, first, 6});
    }
    return list;
}

}  // namespace

// A line made off the frame takes a larger texture let go (another line's, swept once idle) and
// draws from its corner the very pixels a texture of its own draws; the texture counts at its
// own size, and the line that let it go, shown again, gets a texture of its own.
TEST_F(SdlRenderDeviceTest, ALineMadeIntoALargerTextureLetGoDrawsAsFromItsOwn) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("share_blue", "rect", "#0000ff");
    std::filesystem::copy(std::string(OZRITH_TEST_ASSETS) + "/fonts",
                          folder.Folder().File("fonts"));
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const auto line = [&](const char* text, int pixelSize) {
        return LineRequest(*device, platform::FONT_BODY, pixelSize, text);
    };
    const platform::TextureRequest wide = line("Reroll 88", 22), narrow = line("Reroll 8", 20);
    ASSERT_LT(narrow.width, wide.width);
    ASSERT_LT(narrow.height, wide.height);
    const platform::DrawList load = WholeWindow(
        {platform::TextureRequest::Kind::Sprite, platform::Assets::SpriteId("share_blue"), 32, 32});
    int created = 0;
    const auto pixels = [&] {
        std::vector<uint32_t> all(200 * 200);
        EXPECT_EQ(SDL_RenderReadPixels(device->NativeRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       all.data(), 200 * 4),
                  0);
        return all;
    };
    // Draws the list until `awaited` is in (30 s at most) and returns the frame after.
    const auto drawn = [&](const platform::DrawList& list,
                           const platform::TextureRequest& awaited) {
        created = SubmitUntilReady(*device, list, awaited);
        EXPECT_TRUE(device->Ready(awaited));
        device->Submit(list);
        created += static_cast<int>(device->CreatedLastFrame().size());
        return pixels();
    };
    const auto residentBytes = [&](const platform::TextureRequest& r) {
        for (const auto& [request, bytes] : device->ResidentTextures()) {
            if (request == r) {
                return bytes;
            }
        }
        return size_t{0};
    };

    // Each line from a texture of its own, in scenes of their own.
    device->StartScene(DEVICE_SCENE, 200, 200);
    device->Submit(load);
    const std::vector<uint32_t> narrowAlone = drawn(Lines({{narrow, 110.0f}}), narrow);
    device->StartScene(DEVICE_SCENE + 1, 200, 200);  // another scene: nothing made ahead
    device->Submit(load);
    const std::vector<uint32_t> wideAlone = drawn(Lines({{wide, 10.0f}}), wide);
    EXPECT_EQ(created, 1);
    const size_t wideBytes = residentBytes(wide);
    ASSERT_GT(wideBytes, size_t{0});
    const platform::TextureMemory withWide = device->Textures();

    // The wide line goes idle and is swept; its texture is kept.
    for (int i = 0; i < 200 && residentBytes(wide) != 0; ++i) {
        device->Submit(load);
    }
    ASSERT_EQ(residentBytes(wide), size_t{0}) << "swept once idle";
    EXPECT_EQ(device->Textures().bytes, withWide.bytes) << "kept, not destroyed";

    const std::vector<uint32_t> narrowShared = drawn(Lines({{narrow, 110.0f}}), narrow);
    EXPECT_EQ(created, 0) << "made into the wide line's texture";
    EXPECT_EQ(residentBytes(narrow), wideBytes) << "counted at the texture's own size";
    EXPECT_EQ(device->Textures().bytes, withWide.bytes);
    EXPECT_TRUE(narrowShared == narrowAlone) << "the same pixels as from a texture of its own";

    // The wide line again: a texture of its own, the narrow one drawn beside it as before.
    const std::vector<uint32_t> both = drawn(Lines({{wide, 10.0f}, {narrow, 110.0f}}), wide);
    EXPECT_EQ(created, 1) << "the narrow line's texture is not shared";
    int wrong = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        wrong += both[i] != (i < 100 * 200 ? wideAlone[i] : narrowAlone[i]);
    }
    EXPECT_EQ(wrong, 0);
}

// A spare named by a scene's load is created blank on the load's frame and taken by the first
// line of its font and pixel size made off the frame that fits in it: a line made meanwhile
// creates its own, and so does a line in another font, though it fits. Once the line is let go,
// its texture is the spare again.
TEST_F(SdlRenderDeviceTest, AWindowMakesTheFirstLineThatFitsIntoTheSpareCreatedAtTheLoad) {
    testsupport::SpriteFolder folder;
    folder.AddFilled("spare_blue", "rect", "#0000ff");
    std::filesystem::copy(std::string(OZRITH_TEST_ASSETS) + "/fonts",
                          folder.Folder().File("fonts"));
    std::string error;
    auto device =
        SdlRenderDevice::CreateWindowed({.width = 200, .height = 200, .hidden = true}, error);
    if (device == nullptr) {
        GTEST_SKIP() << "no window here: " << error;
    }
    const auto line = [&](const char* text, const char* font = platform::FONT_TITLE,
                          int pixelSize = 30) {
        return LineRequest(*device, font, pixelSize, text);
    };
    const platform::DrawList shown = WholeWindow(
        {platform::TextureRequest::Kind::Sprite, platform::Assets::SpriteId("spare_blue"), 32, 32});
    device->StartScene(DEVICE_SCENE, 200, 200);
    platform::DrawList load = shown;
    // The second's picture is a few pixels wider than its measure.
    const platform::TextureRequest wider = line("Double Points", platform::FONT_BODY, 86);
    load.spares = {line("Double Clear"), wider};
    device->Submit(load);
    ASSERT_EQ(device->CreatedLastFrame().size(), 2u) << "the spares, on the load's frame";
    const platform::TextureMemory atLoad = device->Textures();
    EXPECT_EQ(atLoad.count, 3);

    const auto made = [&](const platform::TextureRequest& r, const platform::DrawList& meanwhile) {
        const int created = SubmitUntilReady(*device, meanwhile, r);
        EXPECT_TRUE(device->Ready(r));
        return created;
    };
    EXPECT_EQ(made(wider, shown), 0) << "the line the spare was named for";
    EXPECT_EQ(made(line("Same", platform::FONT_BODY), shown), 1) << "another font's line";
    const platform::TextureMemory withBody = device->Textures();
    const platform::TextureRequest first = line("Same Color");
    EXPECT_EQ(made(first, shown), 0) << "made into the spare";
    EXPECT_EQ(device->Textures().bytes, withBody.bytes) << "counted at the spare's size";
    EXPECT_EQ(made(line("Same Value"), Lines({{first, 10.0f}})), 1) << "the spare is in use";

    // The line let go at once (its popup gone) gives the spare back without waiting for a sweep,
    // counted once all along.
    const platform::TextureMemory lent = device->Textures();
    device->LetGo(first);
    EXPECT_EQ(device->Textures().count, lent.count);
    EXPECT_EQ(device->Textures().bytes, lent.bytes);
    EXPECT_EQ(made(line("Double Clear"), shown), 0) << "made into the spare given back";
    EXPECT_EQ(device->Textures().count, lent.count);

    // Every line goes idle and is swept: the first line's texture is a spare again.
    for (uint64_t i = 0; i < 2 * platform::TextureCache<int>::kIdleTextFrames; ++i) {
        device->Submit(shown);
    }
    EXPECT_EQ(made(line("Double Clear"), shown), 0) << "made into the spare again";
}
