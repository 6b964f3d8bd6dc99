// What a frame asks a render device to rasterize: sizes close above what is drawn on each axis,
// nothing for what is off screen, a picture far larger than the screen whole at a capped size that
// no shake or zoom changes, and the textures of a scene let go when the next one loads.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/sdl/SdlRenderDevice.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/SpriteFolder.h"
#include "support/TraceRecorder.h"

namespace {

using platform::DrawList;
using platform::DrawMode;
using platform::GameObject;
using platform::PictureBucket;
using platform::PixelBucket;
using platform::Scene;
using platform::SpriteDef;
using platform::SpriteRenderer;
using platform::TextureRequest;
using platform::Vec3;

// Walks the drawn size p from half a pixel past the cap and holds each bucket between p and
// roughly 3% above it, then tries the ends: huge, negative and NaN. A bucket below p would blur
// the picture, while one far above it would waste texture memory.
TEST(PixelBucketTest, NeverSmallerThanDrawnAndAtMostThreePercentLarger) {
    int previous = 0;
    // The size grows 0.37% a step, much finer than the 3% a bucket may add, so neighbouring sizes
    // share buckets and a bucket that shrank as p grew would show.
    for (float p = 0.5f; p < 9000.0f; p *= 1.0037f) {
        const int b = PixelBucket(p);
        // 8192 is the largest bucket, so past it the result is smaller than what is drawn and the
        // lower bound no longer holds.
        if (p <= 8192.0f) {
            ASSERT_GE(static_cast<float>(b), p) << p;
        }
        // The extra 1 leaves room for rounding up to a whole pixel, which outweighs 3% at small
        // sizes: for p = 10 the limit is 11.3, so 11 passes and 12 fails.
        ASSERT_LE(static_cast<float>(b), std::max(1.0f, p * 1.03f + 1.0f)) << p;
        ASSERT_GE(b, previous) << "buckets grow with the size, at " << p;
        previous = b;
    }
    EXPECT_EQ(PixelBucket(1e9f), 8192);
    // A size that makes no sense still gives a texture of one pixel, never zero or a negative
    // number.
    EXPECT_EQ(PixelBucket(-3.0f), 1);
    EXPECT_EQ(PixelBucket(std::nanf("")), 1);
    // A sprite that grows a little every frame reuses a texture for several frames.
    EXPECT_EQ(PixelBucket(300.0f), PixelBucket(302.0f));
}

// The same walk for the coarser buckets of pictures. Four steps to a doubling make each step the
// fourth root of 2, about 1.189, which is where the 1.19 in the upper bound comes from.
TEST(PictureBucketTest, AtLeast32AndAtMostAQuarterStepLarger) {
    int previous = 0;
    std::vector<int> distinct;
    for (float p = 0.5f; p < 9000.0f; p *= 1.0037f) {
        const int b = PictureBucket(p);
        if (p <= 8192.0f) {
            // Below 32 pixels the floor takes over: a picture drawn at 5 pixels still gets 32.
            ASSERT_GE(static_cast<float>(b), std::max(p, 32.0f)) << p;
        }
        ASSERT_LE(static_cast<float>(b), std::max(32.0f, p * 1.19f + 1.0f)) << p;
        ASSERT_GE(b, previous) << p;
        // Buckets never go down along the walk, so a change always means a value not seen before,
        // and counting changes counts distinct buckets. The first, 32, counts too because previous
        // starts at 0.
        if (b != previous) {
            distinct.push_back(b);
        }
        previous = b;
    }
    // 32 to 8192 is eight doublings of four steps each.
    EXPECT_EQ(distinct.size(), 33u);
    // NaN ends at the floor, as any tiny size does.
    EXPECT_EQ(PictureBucket(std::nanf("")), 32);
}

// Places sprites in front of a known camera and reads the texture requests out of the built draw
// list. Screen and camera fix the scale at 100 pixels a unit, and a 100 pixel picture is one unit
// wide, so a local scale of 5 means 500 pixels drawn. The expected numbers in the tests depend on
// that.
class TextureSizingTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        // The base set-up comes first, since the camera made below has to live in the scene it
        // leaves behind.
        CleanEngine::SetUp();
        platform::Screen::Configure(1000, 2000, 0, 0);
        _camera = Scene::CreateGameObject("Main Camera")->AddComponent<platform::Camera>();
        _camera->SetOrthographicSize(10.0f);  // 100 pixels a unit, 10 x 20 units on screen
    }
    // The caller gets the object to move, scale or destroy. A test that loops over cases has to
    // destroy it before the next case, or it would be drawn in that frame as well.
    GameObject* Sprite(const SpriteDef& def, Vec3 at, Vec3 scale = {1.0f, 1.0f, 1.0f}) {
        GameObject* o = Scene::CreateGameObject("Sprite");
        o->AddComponent<SpriteRenderer>(def);
        o->GetTransform().SetLocalPosition(at);
        o->GetTransform().SetLocalScale(scale);
        return o;
    }
    // Returned by value, so a test can keep a frame's requests while it changes the scene and
    // builds another.
    DrawList Frame() {
        DrawList list;
        platform::RenderSystem::BuildFrame(list);
        return list;
    }
    // Takes the exact drawn size and accepts the range of PictureBucketTest on each axis, not one
    // exact bucket: 500 drawn passes from 500 to 596, and 20 drawn passes only at 32.
    static void ExpectSize(const TextureRequest& r, float w, float h) {
        EXPECT_GE(static_cast<float>(r.width), std::max(w, 32.0f));
        EXPECT_LE(static_cast<float>(r.width), std::max(32.0f, w * 1.19f + 1.0f));
        EXPECT_GE(static_cast<float>(r.height), std::max(h, 32.0f));
        EXPECT_LE(static_cast<float>(r.height), std::max(32.0f, h * 1.19f + 1.0f));
    }
    testsupport::SpriteFolder _assets;
    platform::Camera* _camera = nullptr;
};

// How a picture is drawn decides which size counts: the whole object when stretched, the picture's
// own scale when sliced with borders, one tile when tiled.
TEST_F(TextureSizingTest, EachAxisIsRasterizedAtItsOwnDrawnSize) {
    _assets.AddBox("ts_square", 100, 100);
    _assets.AddBox("ts_panel", 100, 100, "data-slice=\"20 20 20 20\"");
    struct Case {
        const char* name;
        SpriteDef def;
        Vec3 scale;
        float w, h;  // pixels expected
    };
    // The less obvious sizes: the 6 x 2 panel covers 600 x 200 pixels, yet its borders are drawn
    // unscaled, so 100 x 100 is enough. The 0.2 panel is 20 pixels wide while its two borders need
    // 40, so they shrink by half and the picture with them, to 50. The tile is squeezed by the 0.5
    // scale on y alone, giving 100 x 50.
    const std::vector<Case> cases = {
        {"stretched simple", {.sprite = "ts_square"}, {5.0f, 2.0f, 1.0f}, 500, 200},
        {"sliced without borders stretched to the screen",
         {.sprite = "ts_square", .drawMode = DrawMode::SLICED, .size = {1.0f, 1.0f}},
         {10.0f, 20.0f, 1.0f},
         1000,
         2000},
        {"sliced borders at the picture's own scale",
         {.sprite = "ts_panel", .drawMode = DrawMode::SLICED, .size = {6.0f, 2.0f}},
         {1.0f, 1.0f, 1.0f},
         100,
         100},
        {"sliced borders shrunk with a small panel",
         {.sprite = "ts_panel", .drawMode = DrawMode::SLICED, .size = {0.2f, 0.2f}},
         {1.0f, 1.0f, 1.0f},
         50,
         50},
        {"tiles at the tile's size, squeezed",
         {.sprite = "ts_square", .drawMode = DrawMode::TILED, .size = {3.0f, 3.0f}},
         {1.0f, 0.5f, 1.0f},
         100,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = Sprite(c.def, {}, c.scale);
        const DrawList list = Frame();
        // Without this an empty frame would pass, as the loop below would check nothing.
        ASSERT_FALSE(list.batches.empty());
        for (const auto& b : list.batches) {
            ExpectSize(b.texture, c.w, c.h);
            EXPECT_FALSE(b.texture.Cropped());
        }
        Scene::Destroy(o);
        Scene::EndOfFrame();
    }
}

// A soft picture says how much detail it needs along each axis, and is asked for that much of its
// drawn size; a detail it cannot mean is one line and the picture at full detail.
TEST_F(TextureSizingTest, APictureIsAskedForAtItsOwnDetailAndABadDetailIsFullDetail) {
    // One number serves both axes: 0.25 of 500 x 2000 is 125 x 500. Two numbers are taken as x
    // then y, so the cloth keeps its 500 across and needs 2000 x 0.0625 = 125 down.
    _assets.AddBox("ts_glow", 100, 100, "data-detail=\"0.25\"");
    _assets.AddBox("ts_cloth", 100, 100, "data-detail=\"1 0.0625\"");
    // Four ways for a detail to be refused: zero, above 1, not a number, and too many numbers. The
    // second shows that one bad axis is enough to give up the whole attribute.
    _assets.AddBox("ts_zero", 100, 100, "data-detail=\"0\"");
    _assets.AddBox("ts_above", 100, 100, "data-detail=\"1.5 1\"");
    _assets.AddBox("ts_words", 100, 100, "data-detail=\"soft\"");
    _assets.AddBox("ts_three", 100, 100, "data-detail=\"0.5 0.5 0.5\"");
    struct Case {
        const char* sprite;
        float w, h;  // pixels expected for a 5 x 20 unit (500 x 2000 px) drawing
        bool logged;
    };
    const std::vector<Case> cases = {
        {"ts_glow", 125, 500, false},  {"ts_cloth", 500, 125, false}, {"ts_zero", 500, 2000, true},
        {"ts_above", 500, 2000, true}, {"ts_words", 500, 2000, true}, {"ts_three", 500, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        // Made before the sprite, so a line logged while the picture loads is caught too, and made
        // anew for each case, so that lines from earlier cases are not counted.
        testsupport::TraceRecorder trace;
        GameObject* o = Sprite({.sprite = c.sprite}, {}, {5.0f, 20.0f, 1.0f});
        const DrawList list = Frame();
        ASSERT_EQ(list.batches.size(), 1u);
        ExpectSize(list.batches[0].texture, c.w, c.h);
        const auto lines = trace.LogLines();
        EXPECT_EQ(lines.size(), c.logged ? 1u : 0u);
        for (const std::string& line : lines) {
            // The line has to name the picture, or nobody could tell which file to correct.
            EXPECT_NE(line.find(c.sprite), std::string::npos) << line;
        }
        Scene::Destroy(o);
        Scene::EndOfFrame();
    }
}

TEST_F(TextureSizingTest, NothingOffScreenIsAskedForAndPartlyShownTilesAreCut) {
    _assets.AddBox("ts_off", 100, 100);
    // The screen reaches from -10 to 10 units on y, and this sprite from 29.5 to 30.5.
    GameObject* above = Sprite({.sprite = "ts_off"}, {0.0f, 30.0f, 0.0f});
    EXPECT_TRUE(Frame().batches.empty()) << "a sprite wholly off screen asks for no texture";
    Scene::Destroy(above);

    // Forty tiles of one unit run from -20 to 20 while the screen shows -5 to 5. The even count
    // puts tile edges exactly on the screen's edges, so the tiles from -6 to -5 and from 5 to 6
    // only touch it and still count as shown.
    GameObject* row =
        Sprite({.sprite = "ts_off", .drawMode = DrawMode::TILED, .size = {40.0f, 1.0f}}, {});
    const DrawList list = Frame();
    ASSERT_EQ(list.batches.size(), 1u);
    // Each tile is a quad of two triangles, six indices, so the index count divided by six is the
    // number of tiles kept.
    EXPECT_EQ(list.batches[0].indexCount / 6, 12u)
        << "the 10 on-screen tiles and the two touching the edges, of 40";
    Scene::Destroy(row);
}

TEST_F(TextureSizingTest,
       APictureFarLargerThanTheScreenIsAskedForWholeAtTheCapThroughShakeAndZoom) {
    _assets.AddBox("ts_huge", 100, 100);
    // 40 x 40 units drawn (4000 px square) around a 10 x 20 unit screen of 2 Mpx, a little off
    // centre: asked for whole, as a square of twice the screen's pixels.
    GameObject* o =
        Sprite({.sprite = "ts_huge", .flipX = true}, {3.0f, -2.0f, 0.0f}, {40.0f, 40.0f, 1.0f});
    const DrawList list = Frame();
    ASSERT_FALSE(list.batches.empty());
    const TextureRequest r = list.batches[0].texture;
    EXPECT_FALSE(r.Cropped());
    EXPECT_EQ(r.width, r.height);
    // Twice the screen's 2,000,000 pixels is 4,000,000, a square of 2000 a side. The lower bound
    // of 1.99 screens lets rounding take the side down to 1995 at most.
    EXPECT_LE(static_cast<double>(r.width) * r.height, 2.0 * 1000 * 2000);
    EXPECT_GE(static_cast<double>(r.width) * r.height, 1.99 * 1000 * 2000);
    // The camera shakes (moved and turned) while the picture zooms and overshoots: one request.
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        const float t = static_cast<float>(frame) / 40.0f;
        _camera->GetTransform().SetLocalPosition({0.3f * std::sin(frame * 1.7f), 0.2f * t, -10.0f});
        _camera->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 4.0f * std::cos(frame * 2.3f)});
        // The scale runs between 40 and 48 units, 4000 to 4800 pixels, so the picture stays over
        // the cap throughout and the capped size cannot change with it.
        const float scale = 40.0f + 8.0f * std::sin(t * 3.0f);
        o->GetTransform().SetLocalScale({scale, scale, 1.0f});
        for (const auto& b : Frame().batches) {
            // Compares the whole request, crop included. A crop that followed the camera would
            // differ from frame to frame and need a new texture each time.
            ASSERT_EQ(b.texture, r);
        }
    }
    Scene::Destroy(o);
    Scene::EndOfFrame();
}

TEST_F(TextureSizingTest, APlainSheetIsAskedForSmallAndAPictureSheetAtTheCap) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before Assets reads it below.
    std::ofstream(_assets.Folder().File("sprites/ts_plain.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" width=\"100\" "
           "height=\"100\">\n  <!-- a sheet -->\n  <rect x=\"0\" y=\"0\" width=\"100\" "
           "height=\"100\" fill=\"#ffffff\"/>\n</svg>\n";
    std::ofstream(_assets.Folder().File("sprites/ts_faded.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#fff\" fill-opacity=\"0.5\"/></svg>";
    _assets.AddBox("ts_sheet", 100, 100);
    EXPECT_TRUE(platform::Assets::Sprite(platform::Assets::SpriteId("ts_plain")).plain);
    // It covers the whole view as well, but a half transparent fill keeps it from counting as
    // plain.
    EXPECT_FALSE(platform::Assets::Sprite(platform::Assets::SpriteId("ts_faded")).plain);
    EXPECT_FALSE(platform::Assets::Sprite(platform::Assets::SpriteId("ts_sheet")).plain);
    struct Case {
        const char* sprite;
        int width, height;
    };
    // One flat colour looks the same at any size, so the plain sheet gets the 32 pixel floor. The
    // other is drawn at 2000 x 4000, 8,000,000 pixels against a cap of 4,000,000, so each side
    // shrinks by the square root of one half: 1414 x 2828.
    for (const Case& c : {Case{"ts_plain", 32, 32}, Case{"ts_sheet", 1414, 2828}}) {
        SCOPED_TRACE(c.sprite);
        const SpriteDef sheet{.sprite = c.sprite, .drawMode = DrawMode::SLICED, .size = {1, 1}};
        GameObject* dim = Sprite(sheet, {}, {20.0f, 40.0f, 1.0f});
        const DrawList list = Frame();
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_FALSE(list.batches[0].texture.Cropped());
        EXPECT_NEAR(list.batches[0].texture.width, c.width, 1);
        EXPECT_NEAR(list.batches[0].texture.height, c.height, 1);
        Scene::Destroy(dim);
        Scene::EndOfFrame();
    }

    // A curtain sliding across keeps its one texture.
    const SpriteDef sheet{.sprite = "ts_sheet", .drawMode = DrawMode::SLICED, .size = {1, 1}};
    GameObject* curtain = Sprite(sheet, {0.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 1.0f});
    std::vector<TextureRequest> seen;
    // From -18 to 0 the part in view grows from 2 units to all 20. The request must follow the
    // full size of the curtain, not the part that shows.
    for (float y : {-18.0f, -12.0f, -6.0f, 0.0f}) {
        curtain->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
        const DrawList list = Frame();
        ASSERT_EQ(list.batches.size(), 1u) << y;
        seen.push_back(list.batches[0].texture);
    }
    for (const TextureRequest& r : seen) {
        EXPECT_EQ(r, seen.back()) << "one texture for the whole slide";
    }
}

// The rewritten SVG rasterizes to exactly the request, stretched, and a crop shows its own part.
TEST_F(TextureSizingTest, SvgAtSizeStretchesAndCropsThePicture) {
    std::ofstream(_assets.Folder().File("sprites/ts_halves.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" width=\"100\" "
           "height=\"100\">\n<rect width=\"50\" height=\"100\" fill=\"#ffffff\"/>\n"
           "<rect x=\"50\" width=\"50\" height=\"100\" fill=\"#0000ff\"/>\n</svg>\n";
    const uint32_t id = platform::Assets::SpriteId("ts_halves");
    // The stream reads straight from svg without copying it, so the string has to live until the
    // stream is closed. IMG_LoadSizedSVG_RW leaves closing to the caller, and the returned surface
    // is the caller's to free.
    const auto rasterize = [](const TextureRequest& r) {
        const std::string svg = platform::Assets::SvgAtSize(r);
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, r.TexelWidth(), r.TexelHeight());
        SDL_RWclose(rw);
        return s;
    };
    const auto pixel = [](SDL_Surface* s, int x, int y) {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_LockSurface(s);
        // Rows are pitch bytes apart, which can be more than width times pixel size when they are
        // padded.
        const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        // Starts at zero because the copy fills only as many bytes as the format has for a pixel.
        Uint32 value = 0;
        std::memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
        SDL_UnlockSurface(s);
        SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
        return std::vector<int>{r, g, b, a};
    };
    SDL_Surface* stretched = rasterize({TextureRequest::Kind::Sprite, id, 300, 40});
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(stretched->w, 300);
    EXPECT_EQ(stretched->h, 40);
    EXPECT_EQ(pixel(stretched, 10, 20)[3], 255) << "white half fills its side, top to bottom";
    EXPECT_EQ(pixel(stretched, 10, 20)[2], 255);
    EXPECT_EQ(pixel(stretched, 10, 20)[0], 255);
    EXPECT_EQ(pixel(stretched, 290, 39)[0], 0) << "blue half";
    // Kept in proportion, the square picture would cover just 40 of the 300 columns, so colour at
    // both column 10 and column 290 shows that it was stretched.
    EXPECT_EQ(pixel(stretched, 290, 39)[2], 255);
    SDL_FreeSurface(stretched);

    // The size stays that of the whole picture, 300 x 40, and the last four numbers cut out x 150,
    // y 0, 150 wide and 40 high. Texels are counted for the cut alone, hence a surface of 150 x
    // 40.
    SDL_Surface* right = rasterize({TextureRequest::Kind::Sprite, id, 300, 40, 150, 0, 150, 40});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->w, 150);
    EXPECT_EQ(right->h, 40);
    // Column 2 of the crop is column 152 of the whole, just past the seam at 150. Had the crop
    // been ignored, this would be white, with red at 255.
    EXPECT_EQ(pixel(right, 2, 2)[0], 0) << "the cropped right half is all blue";
    EXPECT_EQ(pixel(right, 2, 2)[2], 255);
    SDL_FreeSurface(right);
}

constexpr int FIRST_SCENE = 971, SECOND_SCENE = 972;

// Runs the engine on a headless device, to check that textures are counted in bytes and do not
// outlive their scene.
TEST_F(TextureSizingTest, ADeviceCountsItsTexturesAndLetsAScenesGoWhenTheNextLoads) {
    const std::string root = platform::Assets::Root();
    platform::Assets::SetRoot(OZRITH_TEST_ASSETS);
    std::string error;
    auto device = platform::SdlRenderDevice::CreateHeadless(200, 400, error);
    ASSERT_NE(device, nullptr) << error;
    const auto scene = [](const char* sprite, float scale) {
        // Captured by value, because the builder runs when the scene loads, long after the
        // parameters of this lambda are gone.
        return [sprite, scale] {
            Scene::CreateGameObject("Camera")->AddComponent<platform::Camera>();
            GameObject* o = Scene::CreateGameObject("Picture");
            o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = sprite});
            o->GetTransform().SetLocalScale({scale, scale, 1.0f});
        };
    };
    platform::SceneManager::Register(FIRST_SCENE, "FIRST", scene("dice_body", 1.0f));
    platform::SceneManager::Register(SECOND_SCENE, "SECOND", scene("dust", 0.5f));
    {
        // The engine gets a plain pointer to the device, so this block ends the engine first,
        // while the device still exists.
        platform::Engine engine(
            platform::EngineConfig{.render = device.get(), .presentEveryFrame = true});
        engine.Start(FIRST_SCENE);
        engine.Frame(1.0f / 60.0f);
        // A copy, since the next frame replaces the engine's list.
        const TextureRequest first = engine.LastFrame().batches.at(0).texture;
        EXPECT_EQ(device->Textures().count, 1);
        EXPECT_EQ(device->Textures().bytes,
                  static_cast<size_t>(first.width) * static_cast<size_t>(first.height) * 4);

        platform::SceneManager::LoadScene(SECOND_SCENE);
        engine.Frame(1.0f / 60.0f);  // the load happens at the end of this frame
        // Zero rather than one: the second scene is loaded by now but has not drawn a frame, and
        // textures are made when drawn.
        EXPECT_EQ(device->Textures().count, 0) << "the first scene's textures were let go";
        engine.Frame(1.0f / 60.0f);
        const TextureRequest second = engine.LastFrame().batches.at(0).texture;
        EXPECT_EQ(device->Textures().count, 1);
        EXPECT_EQ(device->Textures().bytes,
                  static_cast<size_t>(second.width) * static_cast<size_t>(second.height) * 4);
    }
    // The root is shared by the whole process, so the one saved at the top is put back for
    // whatever runs next.
    platform::Assets::SetRoot(root);
}

}  // namespace
