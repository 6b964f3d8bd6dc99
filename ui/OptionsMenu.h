// The settings list: five labelled toggles (sound, music, haptics, screen shake, colour-blind
// mode), each showing whether its feature is on and telling the settings store when flipped.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class OptionsMenu final : public platform::Component {
public:
    // Scene data: the templates of a row's label and toggle.
    platform::Template LabelTemplate;
    platform::Template ToggleTemplate;

    // Builds the rows just before the first frame, so the screen that created the menu has
    // placed it by then.
    void Start() override;
};
