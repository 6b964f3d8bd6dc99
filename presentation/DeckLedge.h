// The stone step in front of the stands' feet: it runs across the whole screen from a little
// above the safe area's bottom edge down to the screen's own, so the stands read as standing
// behind it and the reroll button as standing on it, in front of them.
#pragma once

#include "platform/scene/Component.h"

class DeckLedge final : public platform::Component {
public:
    // How far the step's top rises above the safe area's bottom edge, in world units.
    static constexpr float TOP_ABOVE_SAFE_BOTTOM = 0.45f;

    void Start() override;
};
