// The dimming sheet: it covers the screen, fades from its present opacity to the target along
// cubic-out, and stops exactly there.
#include "ui/Overlay.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "support/CleanEngine.h"

namespace {

using platform::GameObject;
using platform::Scene;

class OverlayTest : public testsupport::CleanEngine {
protected:
    void SetUp() override {
        CleanEngine::SetUp();
        Scene::Instantiate(Templates::MainCamera);
    }
    // An overlay whose tint starts at this opacity.
    void Make(float alpha) {
        object = Scene::Instantiate([alpha](GameObject* parent) {
            GameObject* o = Templates::Overlay(parent);
            auto* sheet = o->GetComponent<Overlay>();
            sheet->color = sheet->color.WithAlpha(alpha);
            return o;
        });
        overlay = object->GetComponent<Overlay>();
        sprite = object->GetComponent<platform::SpriteRenderer>();
    }
    float Alpha() const { return sprite->GetColor().a; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Frame(1.0f / 60.0f);
        }
    }
    // Whether a fade is still running: it would paint over a colour set behind its back.
    bool StillFading() {
        sprite->SetColor(sprite->GetColor().WithAlpha(0.33f));
        Frames(1);
        return Alpha() != 0.33f;
    }

    platform::Engine engine{platform::EngineConfig{}};
    GameObject* object = nullptr;
    Overlay* overlay = nullptr;
    platform::SpriteRenderer* sprite = nullptr;
};

TEST_F(OverlayTest, CoversTwiceTheVisibleScreen) {
    Make(0.0f);
    Frames(1);
    const platform::Vec3 scale = object->GetTransform().LocalScale();
    EXPECT_FLOAT_EQ(scale.x, 2.0f * Util::GetScreenWidthInUnits());
    EXPECT_FLOAT_EQ(scale.y, 2.0f * Util::GetScreenHeightInUnits());
}

TEST_F(OverlayTest, FadeAskedBeforeTheFirstFrameRisesFromTheTintAndStopsOnTheTarget) {
    // 0.15 + (0.8 - 0.15) misses 0.8 by a rounding step: the fade must still end.
    ASSERT_NE(0.15f + (0.8f - 0.15f) * 1.0f, 0.8f);
    Make(0.15f);
    overlay->FadeTo(0.8f, 0.5f);
    float last = 0.15f;
    for (int i = 0; i < 31; ++i) {
        Frames(1);
        EXPECT_GE(Alpha(), last);
        last = Alpha();
    }
    EXPECT_EQ(Alpha(), 0.8f);
    EXPECT_FALSE(StillFading());
}

TEST_F(OverlayTest, FadeToThePresentOpacityEndsOnTheNextFrame) {
    Make(0.0f);
    Frames(1);
    overlay->FadeTo(0.0f, 0.5f);
    Frames(1);
    EXPECT_FALSE(StillFading());
}

TEST_F(OverlayTest, FadeOutReturnsToClearFromWhereverItIs) {
    Make(0.0f);
    overlay->FadeTo(0.8f, 0.5f);
    Frames(10);
    const float partway = Alpha();
    ASSERT_GT(partway, 0.0f);
    ASSERT_LT(partway, 0.8f);
    overlay->FadeOut(0.25f);
    Frames(1);
    EXPECT_LT(Alpha(), partway);
    Frames(15);
    EXPECT_EQ(Alpha(), 0.0f);
}

}  // namespace
