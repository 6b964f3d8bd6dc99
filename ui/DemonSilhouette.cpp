#include "ui/DemonSilhouette.h"

#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"

void DemonSilhouette::Start() {
    // The picture's centre sits 0.8 units under the bottom edge (its line at y = 400 of the
    // artboard), so the hands grip the edge whatever the phone's height.
    GetTransform().SetLocalPosition({0.0f, -Util::GetScreenHeightInUnits() / 2.0f - 0.8f, 0.0f});
}
