// The orthographic camera: maps world units to screen pixels through its transform.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace platform {

class Camera final : public Component {
public:
    Camera();
    ~Camera() override;

    // Half the visible height in world units.
    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float halfHeight) { _orthographicSize = halfHeight; }
    Color BackgroundColor() const { return _background; }
    void SetBackgroundColor(Color c) { _background = c; }

    // Screen points are pixels with y counting down from the top; depth is ignored.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The world-to-pixels map (camera position and turn included).
    Affine2D WorldToScreen() const;
    float PixelsPerUnit() const;

    // The camera that draws the scene: the last enabled one created.
    static Camera* Main();

private:
    float _orthographicSize = 7.0f;
    Color _background{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace platform
