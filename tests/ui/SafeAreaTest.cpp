// A notched phone: the title's buttons and the game's HUD row and deck keep to the safe area, and
// on a screen without insets they stand where they always stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ScreenMeasures.h"
#include "support/GameSceneFixture.h"
#include "ui/UIButton.h"

namespace {

struct Bounds {
    float bottom = 1e9f, top = -1e9f;
};

// The vertical extent of everything a shown button draws but a soft shadow behind it, which
// may fall into the bottom band.
Bounds Extent(platform::GameObject& button) {
    Bounds b;
    for (auto* sprite : button.GetComponentsInChildren<platform::SpriteRenderer>(false)) {
        if (sprite->GetGameObject().Name() == "Shadow") {
            continue;
        }
        const platform::Vec2 size = sprite->GetDrawMode() == platform::DrawMode::SIMPLE
                                        ? sprite->NaturalSize()
                                        : sprite->Size();
        const platform::Affine2D m = sprite->GetTransform().LocalToWorld();
        for (const float sx : {-0.5f, 0.5f}) {
            for (const float sy : {-0.5f, 0.5f}) {
                const float y = m.Apply({size.x * sx, size.y * sy, 0.0f}).y;
                b.bottom = std::min(b.bottom, y);
                b.top = std::max(b.top, y);
            }
        }
    }
    return b;
}

class SafeAreaTest : public testsupport::GameSceneFixture {
protected:
    // Every shown button lies between the safe area's edges; returns how many there were.
    int ExpectButtonsInsideTheSafeArea() {
        const float top = Util::GetSafeTopInUnits(), bottom = Util::GetSafeBottomInUnits();
        int n = 0;
        for (platform::GameObject* o : platform::Scene::Objects()) {
            if (o->GetComponent<UIButton>() == nullptr || !o->ActiveInHierarchy()) {
                continue;
            }
            ++n;
            const Bounds b = Extent(*o);
            EXPECT_LE(b.top, top + 1e-4f) << o->Name() << " reaches into the notch";
            EXPECT_GE(b.bottom, bottom - 1e-4f) << o->Name() << " reaches into the bottom band";
        }
        return n;
    }
    static float ButtonY(const std::string& text) {
        const nlohmann::json dump = app::Probe::Dump();
        for (const auto& b : dump["buttons"]) {
            if (b["text"] == text) {
                return b["y"];
            }
        }
        ADD_FAILURE() << "no button " << text;
        return 0.0f;
    }
};

TEST_F(SafeAreaTest, TheTitleAndTheHudKeepToTheSafeArea) {
    struct Case {
        const char* name;
        int safeTop, safeBottom;  // pixels of a 1080 x 2340 screen
    };
    for (const Case c : {Case{"no insets", 0, 0}, Case{"a notch and a home band", 150, 100},
                         Case{"a notch only", 170, 0}}) {
        SCOPED_TRACE(c.name);
        screen.safeTop = c.safeTop;
        screen.safeBottom = c.safeBottom;
        Close();
        std::filesystem::remove(dir.File("session.dat"));
        Launch();
        Run("frames 3");
        EXPECT_EQ(ExpectButtonsInsideTheSafeArea(), 5);
        const float h = Util::GetScreenHeightInUnits() / 2.0f;
        if (c.safeTop == 0) {
            EXPECT_NEAR(ButtonY("options"), h - 0.75f, 1e-4f);
        }

        Run("tap button:Play\nuntil PLAY\nframes 40");
        EXPECT_EQ(ExpectButtonsInsideTheSafeArea(), 2);  // pause and reroll
        if (c.safeTop == 0 && c.safeBottom == 0) {
            EXPECT_NEAR(ButtonY("pause"), h - 0.75f, 1e-4f);
            // Low on the step in front of the stands, under their plates.
            EXPECT_NEAR(ButtonY("Reroll (3)"), -h + 0.6f, 1e-4f);
        }
    }
}

}  // namespace
