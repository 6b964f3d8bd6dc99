// The demon rising behind the title buttons from the bottom edge of the screen.
#pragma once

#include "platform/scene/Component.h"

class DemonSilhouette final : public platform::Component {
public:
    void Start() override;
};
