// Templates of the game scene's HUD: the HUD itself with every template it builds from, the score
// panel, the bonus popup and the game-over ornament. Build them through Scene::Instantiate, so
// each component wakes with its scene data already set.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// "UI", tagged "GlobalTouch" so taps on nothing touchable reach it; it builds the pause button,
// the score panel, the dimming sheet, the popup and the menus from the templates below and those
// of the shared controls.
platform::GameObject* Hud(platform::GameObject* parent);
// A 3.6 x 0.8 plaque at the left of the HUD row, with its shadow and an ornament between the
// score and best-score lines.
platform::GameObject* ScoreHolder(platform::GameObject* parent);
// The popup's two centred lines: a big title and the reward beneath it.
platform::GameObject* BonusPopup(platform::GameObject* parent);
// The ornament between the score lines of the game-over screen, on "Overlay UI".
platform::GameObject* Flourish(platform::GameObject* parent);
}  // namespace Templates
