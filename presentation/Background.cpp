// Backdrop sizing and zoom.
#include "presentation/Background.h"

#include <algorithm>

#include "game/Enums.h"
#include "platform/core/Time.h"
#include "platform/scene/Transform.h"
#include "presentation/ScreenMeasures.h"
#include "ui/Easing.h"

void Background::Start() {
    // The picture is one unit square, so the longer side covers the screen in either shape.
    const float s = std::max(Util::GetScreenWidthInUnits(), Util::GetScreenHeightInUnits());
    _scale = {s, s, 0.0f};
    _zoomedScale = {ZoomScale * s, ZoomScale * s, 0.0f};
    GetTransform().SetLocalScale(_scale);
    ZoomIn();
}

void Background::ZoomIn() {
    _zooming = true;
    // Negative: the clock runs through the delay before the growth starts.
    _zoomTime = -ZOOM_DELAY;
}

void Background::Update() {
    if (!_zooming) {
        return;
    }
    _zoomTime += platform::Time::DeltaTime();
    if (_zoomTime >= ZOOM_TIME) {
        // Exactly the end scale: the eased curve lands a rounding step off it.
        GetTransform().SetLocalScale(_zoomedScale);
        _zooming = false;
        return;
    }
    const float t = std::clamp(_zoomTime / ZOOM_TIME, 0.0f, 1.0f);
    const float e = Easing::Lerp(t, Enums::EasingMethod::BACK_OUT, 0.0f);
    GetTransform().SetLocalScale(_scale + (_zoomedScale - _scale) * e);
}
