// Backdrop sizing and zoom.
#include "presentation/Background.h"

#include <algorithm>

#include "game/Enums.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/ScreenMeasures.h"
#include "ui/Easing.h"

void Background::Start() {
    // The picture is one unit square, so the longer side covers the screen in either shape.
    const float s = std::max(Util::GetScreenWidthInUnits(), Util::GetScreenHeightInUnits());
    _scale = {s, s, 0.0f};
    _zoomedScale = {ZoomScale * s, ZoomScale * s, 0.0f};
    // The eased zoom overshoots its end; its peak is the largest the backdrop is ever drawn.
    float peak = 1.0f;
    for (int i = 0; i <= 64; ++i) {
        peak = std::max(
            peak, Easing::Lerp(static_cast<float>(i) / 64.0f, Enums::EasingMethod::BACK_OUT, 0.0f));
    }
    _peakScale = s * (1.0f + (ZoomScale - 1.0f) * peak);
    _sprite = GetGameObject().GetComponent<platform::SpriteRenderer>();
    SetScale(_scale);
    ZoomIn();
}

void Background::SetScale(platform::Vec3 scale) {
    GetTransform().SetLocalScale(scale);
    // Rasterized once for the zoom's peak: the growing backdrop never asks for a new texture.
    if (_sprite != nullptr && scale.x > 0.0f) {
        _sprite->SetRasterScale(std::max(1.0f, _peakScale / scale.x));
    }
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
        SetScale(_zoomedScale);
        _zooming = false;
        return;
    }
    const float t = std::clamp(_zoomTime / ZOOM_TIME, 0.0f, 1.0f);
    const float e = Easing::Lerp(t, Enums::EasingMethod::BACK_OUT, 0.0f);
    SetScale(_scale + (_zoomedScale - _scale) * e);
}
