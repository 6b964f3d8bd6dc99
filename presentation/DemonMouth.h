// Ozrith's mouth: a grin that sticks its tongue out at the player during a bonus popup and on
// the game-over screen.
#pragma once

#include <string>

#include "game/Enums.h"
#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class DemonMouth final : public platform::Component {
public:
    // Scene data: the two pictures, drawn on the same artboard so they swap in place.
    std::string MouthSprite = "demon_mouth";
    std::string TongueSprite = "demon_tongue";

    void Awake() override;
    void Update() override;

    static bool ShowsTongue(Enums::State state);

private:
    platform::SpriteRenderer* _renderer = nullptr;
};
