// Text layout without a drawing device (the estimate every logic test sees): lines split at line
// breaks, the block's size, and where alignment and anchor put each line.
#include "platform/render/TextRenderer.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
