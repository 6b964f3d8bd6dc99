// A whole game played by the bot at a phone's size, drawn by a device that keeps its textures by
// the same rule as the real ones and only counts what it would rasterize: the camera's shake, the
// backdrop's zoom, shards and dust at every size and the popups' pulses must all be drawn from a
// few textures a picture, made once per scene. A count, so it does not depend on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/Script.h"
#include "game/Enums.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/render/Assets.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/TextureCache.h"
#include "platform/scene/Scene.h"
#include "platform/services/desktop/DesktopServices.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// Draws nothing: hands out numbers for textures and keeps a list of what it made.
class CountingDevice final : public RenderDevice {
public:
    CountingDevice(int width, int height) : _width(width), _height(height) {}
    int OutputWidth() const override { return _width; }
    int OutputHeight() const override { return _height; }
    TextSize MeasureText(const std::string&, int pixelSize, const std::string& text) override {
        return {static_cast<int>(text.size()) * pixelSize / 2, pixelSize * 6 / 5};
    }
    void Submit(const DrawList& list) override {
        ++_frame;
        for (const DrawBatch& batch : list.batches) {
            _cache.Get(
                batch.texture, _frame, [&](const TextureRequest& r) { return Made(r); }, Bytes,
                Nothing);
        }
        _cache.Evict(_frame, Nothing);
    }
    bool SaveScreenshot(const DrawList&, const std::string&, std::string& error) override {
        error = "a counting device draws nothing";
        return false;
    }
    void ReleaseTextures() override { _cache.Clear(Nothing); }
    void StartScene(int scene, int width, int height) override {
        atSceneStart = _cache.Made();
        madeOnFrame.clear();
        for (const TextureRequest& r : _cache.StartScene(scene, width, height, Nothing)) {
            _cache.Prepare(
                r, _frame, [&](const TextureRequest&) { return _next++; }, Bytes, Nothing);
        }
    }
    TextureMemory Textures() const override { return _cache.Memory(); }
    RasterizationCounts Rasterizations() const override { return _cache.Made(); }

    // Every sprite made for a frame of the scene, "name WxH", with how often.
    std::map<std::string, int> madeOnFrame;
    RasterizationCounts atSceneStart;

private:
    int Made(const TextureRequest& r) {
        if (r.kind == TextureRequest::Kind::Sprite) {
            ++madeOnFrame[Assets::Sprite(r.asset).name + " " + std::to_string(r.TexelWidth()) +
                          "x" + std::to_string(r.TexelHeight())];
        }
        return _next++;
    }
    static size_t Bytes(int, const TextureRequest&) { return 4; }
    static void Nothing(int) {}

    TextureCache<int> _cache;
    uint64_t _frame = 0;
    int _next = 1;
    int _width;
    int _height;
};

TEST(RasterizationTest, AWholeGameRasterizesEachPictureAboutOnce) {
    testsupport::TempDir dir;
    Assets::SetRoot(OZRITH_TEST_ASSETS);
    Storage::SetDataPath(dir.Path());
    Services::Install(MakeDesktopServices({.dataFolder = dir.Path()}));
    Random::Seed(3);
    RecordingAudioBackend audio;
    CountingDevice device(1080, 2340);
    {
        Engine engine(EngineConfig{.render = &device, .audio = &audio, .presentEveryFrame = true});
        Scenes::RegisterAll();
        engine.Start(static_cast<int>(Enums::Scene::TITLE));
        app::Driver driver(engine, [](const std::string&) {});
        // From the title into a game, played to its end.
        const auto game =
            driver.Run(app::ParseScript("frames 30\ntap button:Play\nautoplay\nframes 120\n"));
        ASSERT_EQ(game.exitCode, 0) << game.error;
        ASSERT_NE(GameManager::Instance, nullptr);
        ASSERT_EQ(GameManager::Instance->GetCurrentState(), Enums::State::GAME_OVER);
        const RasterizationCounts atEnd = device.Rasterizations();

        const int made = atEnd.onFrame.sprites - device.atSceneStart.onFrame.sprites;
        const int pictures = atEnd.distinctSprites;
        std::ostringstream list;
        for (const auto& [what, count] : device.madeOnFrame) {
            list << "\n  " << what << (count > 1 ? " x" + std::to_string(count) : "");
        }
        ASSERT_GT(pictures, 10) << "the game scene draws its pictures";
        EXPECT_LE(made * 5, pictures * 6) << made << " pictures rasterized during play for "
                                          << pictures << " distinct pictures drawn:" << list.str();
    }
    Services::Reset();
}

}  // namespace
