// The game scene's backdrop: a square sprite sized to the screen's longer side that zooms in
// once, with a slight overshoot, while the board slides into place.
#pragma once

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class Background final : public platform::Component {
public:
    // Scene data: how much larger the backdrop ends than it starts.
    float ZoomScale = 1.0f;

    void Start() override;
    void Update() override;

    // The zoom waits this long, then runs for ZOOM_TIME.
    static constexpr float ZOOM_DELAY = 0.6f;
    static constexpr float ZOOM_TIME = 2.0f;

private:
    void ZoomIn();
    void SetScale(platform::Vec3 scale);

    platform::Vec3 _scale{1.0f, 1.0f, 0.0f};
    platform::Vec3 _zoomedScale{1.0f, 1.0f, 0.0f};
    float _peakScale = 1.0f;
    platform::SpriteRenderer* _sprite = nullptr;
    float _zoomTime = 0.0f;
    bool _zooming = false;
};
