// Text layout without a drawing device (the estimate every logic test sees): lines split at line
// breaks, the block's size, and where alignment and anchor put each line.
#include "platform/render/TextRenderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "support/CleanEngine.h"
#include "support/EngineChecks.h"

namespace {

using platform::DrawList;
using platform::GameObject;
using platform::Scene;
using platform::TextAlignment;
using platform::TextAnchor;
using platform::TextDef;
using platform::TextRenderer;

class TextRendererTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        ASSERT_EQ(platform::Render::Device(), nullptr);
        platform::Screen::Configure(1000, 2000, 0, 0);
        _camera = Scene::CreateGameObject("Main Camera")->AddComponent<platform::Camera>();
        _camera->SetOrthographicSize(10.0f);
    }
    std::vector<testsupport::WorldQuad> Lines(const TextDef& def) {
        GameObject* o = Scene::CreateGameObject("Text");
        o->AddComponent<TextRenderer>(def);
        DrawList list;
        platform::RenderSystem::BuildFrame(list);
        Scene::Destroy(o);
        Scene::EndOfFrame();
        return testsupport::WorldQuads(list, *_camera);
    }
    platform::Camera* _camera = nullptr;
};

TEST_F(TextRendererTest, LinesSplitAtBreaksAndEmptyLinesStillTakeRoom) {
    GameObject* o = Scene::CreateGameObject("Text");
    auto* text = o->AddComponent<TextRenderer>(TextDef{
        .text = "No More Valid Moves.\r\n\r\nYour Soul", .size = 1.0f, .lineSpacing = 1.5f});
    const platform::Vec2 size = text->LocalSize();
    EXPECT_NEAR(size.y, 3 * 1.2f * 1.5f, 1e-4f);
    // The estimate is 0.55 of the size a character; the widest line sets the width.
    EXPECT_NEAR(size.x, 0.55f * 20.0f, 1e-4f);

    text->SetText("ab");
    EXPECT_NEAR(text->LocalSize().x, 1.1f, 1e-4f);
    text->SetSize(2.0f);
    EXPECT_NEAR(text->LocalSize().x, 2.2f, 1e-4f) << "a new size is measured again";
    text->SetText("");
    EXPECT_EQ(text->LocalSize().x, 0.0f);
}

TEST_F(TextRendererTest, AlignmentAndAnchorPlaceTheBlock) {
    struct Case {
        TextAlignment alignment;
        TextAnchor anchor;
        float left;  // of the first line
        float top;   // of the block
    };
    // Two lines of 4 characters at size 1: each 2.2 wide and 1.2 high.
    const Case cases[] = {
        {TextAlignment::LEFT, TextAnchor::TOP, 0.0f, 0.0f},
        {TextAlignment::CENTER, TextAnchor::MIDDLE, -1.1f, 1.2f},
        {TextAlignment::RIGHT, TextAnchor::BOTTOM, -2.2f, 2.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.alignment) << "/" << static_cast<int>(c.anchor));
        const auto boxes = Lines(TextDef{
            .text = "abcd\nefgh", .size = 1.0f, .alignment = c.alignment, .anchor = c.anchor});
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NEAR(boxes[0].x0, c.left, 0.02f);
        EXPECT_NEAR(boxes[0].y1, c.top, 0.02f);
        EXPECT_NEAR(boxes[1].y1, c.top - 1.2f, 0.02f);
        EXPECT_NEAR(boxes[0].x1 - boxes[0].x0, 2.2f, 0.02f);
        EXPECT_LT(boxes[0].y0, boxes[0].y1);
    }
}

TEST_F(TextRendererTest, NothingToShowDrawsNothing) {
    EXPECT_TRUE(Lines(TextDef{.text = ""}).empty());
    EXPECT_TRUE(Lines(TextDef{.text = "\n\n"}).empty());
    EXPECT_TRUE(Lines(TextDef{.text = "hidden", .color = platform::Color::Clear()}).empty());
    EXPECT_TRUE(Lines(TextDef{.text = "flat", .size = 0.0f}).empty());
    EXPECT_EQ(Lines(TextDef{.text = "a\n\nb"}).size(), 2u);
}

// A device that makes texts off the frame: a request is ready only once it was let in.
class SlowTexts final : public platform::RenderDevice {
public:
    // Drawn through for as long as it lives.
    SlowTexts() { platform::Render::SetDevice(this); }
    ~SlowTexts() override { platform::Render::SetDevice(nullptr); }
    SlowTexts(const SlowTexts&) = delete;
    SlowTexts& operator=(const SlowTexts&) = delete;

    int OutputWidth() const override { return 1000; }
    int OutputHeight() const override { return 2000; }
    platform::TextSize MeasureText(const std::string&, int px, const std::string& text) override {
        return {static_cast<int>(text.size()) * px / 2, px * 6 / 5};
    }
    void Submit(const DrawList&) override {}
    bool SaveScreenshot(const DrawList&, const std::string&, std::string&) override {
        return false;
    }
    void ReleaseTextures() override {}
    bool Ready(const platform::TextureRequest& r) override {
        asked.insert(r.asset);
        return made.contains(r.asset);
    }
    void LetGo(const platform::TextureRequest& r) override { letGo.insert(r.asset); }
    std::set<uint32_t> made;
    std::set<uint32_t> asked;
    std::set<uint32_t> letGo;
};

// While a line's new text (or size) is made off the frame, it draws what it drew last, at that
// texture's own proportions; a line that never drew waits for its first.
TEST_F(TextRendererTest, ATextBeingMadeDrawsItsLastLineMeanwhile) {
    SlowTexts device;
    GameObject* o = Scene::CreateGameObject("Score");
    auto* text = o->AddComponent<TextRenderer>(
        TextDef{.text = "10", .size = 1.0f, .alignment = TextAlignment::LEFT});
    const auto frame = [&] {
        DrawList list;
        platform::RenderSystem::BuildFrame(list);
        return std::make_pair(list.batches, testsupport::WorldQuads(list, *_camera));
    };
    EXPECT_TRUE(frame().first.empty()) << "nothing made yet: nothing drawn";
    ASSERT_EQ(device.asked.size(), 1u);
    const uint32_t ten = *device.asked.begin();
    device.made.insert(ten);
    auto [batches, quads] = frame();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture.asset, ten);
    const float tenWidth = quads[0].x1 - quads[0].x0;

    text->SetText("1000");
    std::tie(batches, quads) = frame();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture.asset, ten) << "the last line made stands in";
    EXPECT_NEAR(quads[0].x1 - quads[0].x0, tenWidth, 1e-3f) << "at its own width";
    device.made.insert(device.asked.begin(), device.asked.end());
    std::tie(batches, quads) = frame();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_NE(batches[0].texture.asset, ten);
    EXPECT_NEAR(quads[0].x1 - quads[0].x0, 2.0f * tenWidth, 0.05f);

    text->SetSize(2.0f);  // a new pixel size: drawn from the old one, scaled
    std::tie(batches, quads) = frame();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_NEAR(quads[0].x1 - quads[0].x0, 4.0f * tenWidth, 0.1f);
    EXPECT_NEAR(quads[0].y1 - quads[0].y0, 2.0f * 1.2f, 0.05f);
}

// A text let go (a popup gone) hands the device every line it asked for or stood in with, and
// its next words wait for their own texture instead of drawing the old ones meanwhile.
TEST_F(TextRendererTest, ATextLetGoHandsBackItsLinesAndNeverStandsThemInForTheNext) {
    SlowTexts device;
    GameObject* o = Scene::CreateGameObject("Popup words");
    auto* text = o->AddComponent<TextRenderer>(TextDef{.text = "Same Value", .size = 1.0f});
    const auto frame = [&] {
        DrawList list;
        platform::RenderSystem::BuildFrame(list);
        return list.batches;
    };
    frame();
    const uint32_t first = *device.asked.begin();
    device.made.insert(first);
    ASSERT_EQ(frame().size(), 1u);
    text->SetText("Same Color");  // being made: the first stands in
    ASSERT_EQ(frame().size(), 1u);
    const std::set<uint32_t> asked = device.asked;
    ASSERT_EQ(asked.size(), 2u);

    text->LetGo();
    EXPECT_EQ(device.letGo, asked) << "the line asked for and the one standing in";
    EXPECT_TRUE(text->Text().empty());
    EXPECT_TRUE(frame().empty());
    text->SetText("Double Clear");
    EXPECT_TRUE(frame().empty()) << "the old words never stand in for the next";
}

// A text that may show one of several texts later names, on its scene's first frame, the largest
// of their lines as a spare, at the size it would be drawn now, and draws nothing for it.
TEST_F(TextRendererTest, ASceneFirstFrameNamesTheLargestLineATextMayShowAsASpare) {
    SlowTexts device;
    GameObject* o = Scene::CreateGameObject("Popup words");
    auto* text = o->AddComponent<TextRenderer>(TextDef{.text = "", .size = 1.0f});
    text->SetLaterTexts({"Same Value", "Triple Points\n+1 Reroll", "Ok"});
    DrawList first;
    platform::RenderSystem::NameAheadNextFrame();
    platform::RenderSystem::BuildFrame(first);
    EXPECT_TRUE(first.batches.empty());
    EXPECT_TRUE(first.offScreen.empty()) << "none of them is made";
    ASSERT_EQ(first.spares.size(), 1u);
    EXPECT_EQ(platform::TextCache::Get(first.spares[0].asset).text, "Triple Points");
    DrawList next;
    platform::RenderSystem::BuildFrame(next);
    EXPECT_TRUE(next.spares.empty()) << "named once";

    text->SetText("Triple Points");
    device.made.insert(first.spares[0].asset);
    platform::RenderSystem::BuildFrame(next);
    ASSERT_EQ(next.batches.size(), 1u);
    EXPECT_EQ(next.batches[0].texture, first.spares[0]) << "the size it is drawn at";
}

}  // namespace
