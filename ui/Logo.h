// The game's name above the title buttons; it places itself once the screen is measured.
#pragma once

#include "platform/scene/Component.h"

class Logo final : public platform::Component {
public:
    void Start() override;
};
