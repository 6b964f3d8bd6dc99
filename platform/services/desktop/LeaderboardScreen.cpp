// Builds the list in front of the camera and closes it on the first tap.
#include "platform/services/desktop/LeaderboardScreen.h"

#include <string>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {
// Base of three neighbouring orders on the one layer: the dim takes 900, the panel 901 and the
// texts 902. Anything added between them needs these offsets moved.
constexpr int kOrder = 900;  // above every menu of the game
constexpr Color kDim{0.05f, 0.02f, 0.07f, 0.82f};
constexpr Color kPanel{0.16f, 0.10f, 0.20f, 1.0f};
constexpr Color kText{0.96f, 0.93f, 0.86f, 1.0f};
constexpr Color kFaint{0.75f, 0.70f, 0.78f, 1.0f};
}  // namespace

// Does nothing while a screen is open, so the entries of a second call are dropped, not shown in
// place of the first. The whole screen hangs under one root, the object Update later destroys.
void LeaderboardScreen::Open(const std::vector<LeaderboardEntry>& entries) {
    if (_open != nullptr) {
        return;
    }
    Scene::Instantiate([&](GameObject*) {
        GameObject* root = Scene::CreateGameObject("Leaderboard Screen");
        // The camera's x and y are read once, here; the screen does not follow a camera that moves
        // afterwards. With no main camera the root keeps the position it was created with.
        if (const Camera* camera = Camera::Main()) {
            const Vec3 c = camera->GetTransform().Position();
            root->GetTransform().SetLocalPosition({c.x, c.y, 0.0f});
        }
        // Sized, not scaled: a picture is rasterized for its scale, and forty times the panel
        // would be a texture of hundreds of megabytes for one flat colour.
        GameObject* dim = Scene::CreateGameObject("Dim", root);
        dim->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "panel",
                                                    .color = kDim,
                                                    .layer = "Overlay UI",
                                                    .order = kOrder,
                                                    .drawMode = DrawMode::SLICED,
                                                    .size = {40.0f, 40.0f}});
        GameObject* panel = Scene::CreateGameObject("Panel", root);
        panel->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "panel",
                                                      .color = kPanel,
                                                      .layer = "Overlay UI",
                                                      .order = kOrder + 1,
                                                      .drawMode = DrawMode::SLICED,
                                                      .size = {5.6f, 9.0f}});
        auto addText = [&](const std::string& name, const std::string& text, float y, float size,
                           Color color, const char* font) {
            GameObject* o = Scene::CreateGameObject(name, root);
            o->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
            o->AddComponent<TextRenderer>(TextDef{.text = text,
                                                  .font = font,
                                                  .size = size,
                                                  .color = color,
                                                  .layer = "Overlay UI",
                                                  .order = kOrder + 2});
        };
        addText("Title", "Leaderboard", 3.7f, 0.7f, kText, FONT_TITLE);
        std::string list;
        // Ranks count from 1, so the first entry with score 1200 and date 2031-05-06T07:08:09Z
        // becomes "1.  1200   2031-05-06". A date shorter than ten characters is shown whole, and
        // the last row gets no line break.
        for (size_t i = 0; i < entries.size(); ++i) {
            list += std::to_string(i + 1) + ".  " + std::to_string(entries[i].score) + "   " +
                    entries[i].date.substr(0, 10) + (i + 1 < entries.size() ? "\n" : "");
        }
        addText("Entries", entries.empty() ? "No scores yet" : list, 0.2f, 0.4f, kText, FONT_BODY);
        addText("Hint", "Tap to close", -3.9f, 0.32f, kFaint, FONT_BODY);
        // The pointer and the input capture are set together here and given back together in
        // OnDestroy; a change to one needs the same change to the other.
        _open = root->AddComponent<LeaderboardScreen>();
        Input::SetCaptured(true);
        return root;
    });
}

bool LeaderboardScreen::IsOpen() {
    return _open != nullptr;
}

// A tap counts on its release, read through the raw calls because this screen has itself captured
// the input. The _closing flag keeps a further Update from asking for the destruction twice.
void LeaderboardScreen::Update() {
    if (!_closing &&
        (Input::RawMouseButtonUp() || Input::RawTouchEnded() || Input::GetKeyDown(Key::ESCAPE))) {
        _closing = true;
        Scene::Destroy(&GetGameObject());
    }
}

// The release of the input sits here and not in Update, so it also happens when something other
// than a tap destroys the screen. Only the instance that _open names may give the input back.
void LeaderboardScreen::OnDestroy() {
    if (_open == this) {
        _open = nullptr;
        Input::SetCaptured(false);
    }
}

}  // namespace platform
