#include "ui/DemonSilhouette.h"

#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"

void DemonSilhouette::Start() {
    // The picture's origin sits one unit under the bottom edge, so the hands grip the edge
    // whatever the phone's height.
    GetTransform().SetLocalPosition({0.0f, -Util::GetScreenHeightInUnits() / 2.0f - 1.0f, 0.0f});
}
