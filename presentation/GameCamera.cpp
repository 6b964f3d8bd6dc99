// Camera fit and shake.
#include "presentation/GameCamera.h"

#include "game/Const.h"
#include "persistence/SaveManager.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"

using platform::Vec3;

// Fits the view once on waking, then leaves the camera at rest until Shake sets a duration, an
// amount and a zeroed clock for Update to play out. A _shakeDuration of zero means idle, and the
// end of a shake restores it together with the position and angles. A camera that fails to claim
// Instance skips the setup.
void GameCamera::Awake() {
    if (!platform::ClaimInstance(Instance, this)) {
        return;
    }
    SetupFrameRate();
    SetupCamera();
}

void GameCamera::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void GameCamera::SetupFrameRate() {
    platform::Application::SetTargetFrameRate(60);
}

float GameCamera::FitHalfHeight(int pixelWidth, int pixelHeight) {
    const float aspect = static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
    // Narrower than 6.5 : 14 keeps 6.5 units of width and shows more height.
    if (aspect < Const::MIN_UNITS_WIDTH / Const::MIN_UNITS_HEIGHT) {
        // At 1000 x 2500 pixels the aspect is 0.4, below about 0.464, so the half-height is 6.5 /
        // 0.4 / 2 = 8.125 instead of 7.
        return Const::MIN_UNITS_WIDTH / aspect * 0.5f;
    }
    return Const::MIN_UNITS_HEIGHT * 0.5f;
}

void GameCamera::SetupCamera() {
    if (platform::Camera* camera = platform::Camera::Main()) {
        camera->SetOrthographicSize(
            FitHalfHeight(platform::Screen::Width(), platform::Screen::Height()));
    }
}

void GameCamera::Shake(float duration, float amount) {
    if (SaveManager::Instance != nullptr && SaveManager::Instance->Data.DisableScreenshake) {
        return;  // a shake already running plays out
    }
    _shakeDuration = duration;
    _shakeAmount = amount;
    _shakeElapsed = 0.0f;
}

void GameCamera::Update() {
    if (_shakeDuration <= 0.0f) {
        return;
    }
    platform::Transform& t = GetTransform();
    // The clock is tested before it advances, so the last jolt may run slightly past the end; the
    // next frame then restores the exact resting pose.
    if (_shakeElapsed > _shakeDuration) {
        _shakeDuration = 0.0f;
        t.SetLocalPosition(REST_POSITION);
        t.SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
        return;
    }
    _shakeElapsed += platform::Time::DeltaTime();
    // The strength falls off linearly: halfway through a shake of amount 0.1, k is 0.05, which
    // allows up to 0.05 units of shift and 1 degree of roll.
    const float k = _shakeAmount * (_shakeDuration - _shakeElapsed) / _shakeDuration;
    const Vec3 r = platform::Random::InsideUnitSphere();
    t.SetLocalPosition({r.x * k, r.y * k, REST_POSITION.z});
    const float d = platform::Random::Range(-20.0f, 20.0f);
    t.SetLocalEulerAngles({0.0f, 0.0f, k * d});
}
