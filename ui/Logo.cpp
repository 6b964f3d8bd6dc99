#include "ui/Logo.h"

#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"

void Logo::Start() {
    // A quarter of the safe height up, so a notch or a tall phone never crowds it.
    GetTransform().SetLocalPosition({0.0f, Util::GetSafeScreenHeightInUnits() * 0.25f, 0.0f});
}
