// Every control a finger can reach, on every screen of the game, is at least a finger wide in
// both directions: 48 CSS pixels at the phone's pixel ratio and 9 mm at its physical size, and
// no two of them share a point (a bigger touch area must not take a neighbour's taps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interaction/InputManager.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Screen.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/ScreenMeasures.h"
#include "scenes/UiTemplates.h"
#include "services/LeaderboardManager.h"
#include "support/FixedBoard.h"
#include "support/GameSceneFixture.h"
#include "ui/LeaderboardBoard.h"
#include "ui/UIButton.h"
#include "ui/UILeaderboard.h"
#include "ui/UIToggle.h"

namespace {

struct Phone {
    const char* name;
    int width, height;  // device pixels
    int safeTop, safeBottom;
    float pixelRatio;  // device pixels a CSS pixel
    float diagonalInches;
};

using testsupport::FixedBoard;

struct Rect {
    std::string name;
    float left, bottom, right, top;  // device pixels, y up
};

class TouchTargetsTest : public testsupport::GameSceneFixture {
protected:
    // The touch areas of every control that would answer a tap now (none under an open sheet).
    static std::vector<Rect> Targets() {
        const float perUnit =
            static_cast<float>(platform::Screen::Height()) / Util::GetScreenHeightInUnits();
        std::vector<Rect> out;
        for (platform::GameObject* o : platform::Scene::Objects()) {
            const bool control =
                o->GetComponent<UIButton>() != nullptr || o->GetComponent<UIToggle>() != nullptr;
            const auto* box = o->GetComponent<platform::BoxCollider2D>();
            if (!control || box == nullptr || !box->Enabled() || !o->ActiveInHierarchy() ||
                !InputManager::ReachesPastSheets(*o)) {
                continue;
            }
            const platform::Affine2D m = o->GetTransform().LocalToWorld();
            Rect r{o->Name(), 1e9f, 1e9f, -1e9f, -1e9f};
            for (const float sx : {-0.5f, 0.5f}) {
                for (const float sy : {-0.5f, 0.5f}) {
                    const platform::Vec3 p = m.Apply({box->Offset().x + box->Size().x * sx,
                                                      box->Offset().y + box->Size().y * sy, 0.0f});
                    r.left = std::min(r.left, p.x * perUnit);
                    r.right = std::max(r.right, p.x * perUnit);
                    r.bottom = std::min(r.bottom, p.y * perUnit);
                    r.top = std::max(r.top, p.y * perUnit);
                }
            }
            // Waiting below the screen (the reroll button with none left) is out of reach.
            const float half = static_cast<float>(platform::Screen::Height()) / 2.0f;
            if (r.top > -half && r.bottom < half) {
                if (const auto* label = o->GetComponentInChildren<platform::TextRenderer>()) {
                    if (!label->Text().empty()) {
                        r.name += " \"" + label->Text() + "\"";
                    }
                }
                out.push_back(r);
            }
        }
        return out;
    }

    void ExpectFingerSized(const Phone& phone, const char* where, size_t atLeast) {
        SCOPED_TRACE(where);
        const float mmPerPixel =
            phone.diagonalInches * 25.4f /
            std::hypot(static_cast<float>(phone.width), static_cast<float>(phone.height));
        const float bound = std::max(48.0f * phone.pixelRatio, 9.0f / mmPerPixel);
        const std::vector<Rect> targets = Targets();
        EXPECT_GE(targets.size(), atLeast);
        for (size_t i = 0; i < targets.size(); ++i) {
            const Rect& r = targets[i];
            EXPECT_GE(std::min(r.right - r.left, r.top - r.bottom), bound)
                << r.name << " is " << (r.right - r.left) / phone.pixelRatio << " x "
                << (r.top - r.bottom) / phone.pixelRatio << " CSS px";
            for (size_t j = i + 1; j < targets.size(); ++j) {
                const Rect& s = targets[j];
                const float across = std::min(r.right, s.right) - std::max(r.left, s.left);
                const float up = std::min(r.top, s.top) - std::max(r.bottom, s.bottom);
                EXPECT_FALSE(across > 0.5f && up > 0.5f)
                    << r.name << " overlaps " << s.name << " " << r.bottom << ".." << r.top << " "
                    << s.bottom << ".." << s.top;
            }
        }
    }
};

TEST_F(TouchTargetsTest, EveryControlOnEveryScreenIsAFingerWide) {
    // As the app does: a kept game's row offers "Watch".
    LeaderboardManager::Watch = [](const Record&) { return std::string(); };
    const Phone phones[] = {
        {"a 360 x 740 CSS px phone", 1080, 2220, 0, 0, 3.0f, 6.0f},
        {"a 6.4-inch 9:19.5 phone", 1080, 2340, 0, 0, 3.0f, 6.4f},
        {"a 5.2-inch 720 x 1280 phone", 720, 1280, 0, 0, 2.0f, 5.2f},
        {"a 9.7-inch tablet", 1536, 2048, 0, 0, 2.0f, 9.7f},
        {"a 6.8-inch phone at 2160 x 4680", 2160, 4680, 0, 0, 4.0f, 6.8f},
        {"a notched phone", 1080, 2340, 130, 90, 3.0f, 6.4f},
    };
    for (const Phone& phone : phones) {
        SCOPED_TRACE(phone.name);
        screen.width = phone.width;
        screen.height = phone.height;
        screen.safeTop = phone.safeTop;
        screen.safeBottom = phone.safeBottom;
        Close();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        Launch();
        Run("frames 60");
        ExpectFingerSized(phone, "title", 5);
        Run("tap button:options\nframes 70");
        ExpectFingerSized(phone, "options", 6);
        Run("tap button:Back\nframes 60\ntap button:How To Play\nframes 60");
        for (const char* page : {"tutorial 1", "tutorial 2", "tutorial 3", "tutorial 4"}) {
            ExpectFingerSized(phone, page, 2);
            Run("tap button:" + std::string(page[9] == '4' ? "Exit" : "Next") + "\nframes 60");
        }
        Run("tap button:Play\nuntil PLAY\nframes 40");
        ExpectFingerSized(phone, "a game", 2);
        Run("tap button:pause\nframes 70");
        ExpectFingerSized(phone, "pause", 7);
        Run("tap button:Resume\nuntil PLAY\nautoplay\nuntil GAME_OVER\nframes 90");
        ExpectFingerSized(phone, "game over", 2);
        // Every button has risen into place; the finished game is a kept record, so its row
        // has "Watch".
        Run("tap button:Exit\nframes 90\ntap button:leaderboard\nframes 30");
        ExpectFingerSized(phone, "leaderboard", 2);
        // A shared board beside the local one: two tabs, and a full board where every row
        // offers Watch.
        Run("tap button:Back\nframes 30");
        std::vector<LeaderboardRow> rows;
        for (int rank = 1; rank <= 10; ++rank) {
            rows.push_back({.rank = rank,
                            .score = 200 - rank,
                            .date = "2026-12-26",
                            .actionText = "Watch",
                            .action = [] {}});
        }
        std::vector<std::unique_ptr<LeaderboardBoard>> boards;
        boards.push_back(std::make_unique<FixedBoard>("Best Scores", rows));
        boards.push_back(std::make_unique<FixedBoard>("Today", rows));
        UILeaderboard::Open(Templates::LeaderboardScreen, std::move(boards));
        Run("frames 30");
        ExpectFingerSized(phone, "a shared board", 6);
    }
    LeaderboardManager::Watch = nullptr;
}

}  // namespace
