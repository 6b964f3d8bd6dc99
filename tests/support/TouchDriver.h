// Drives the real input path: world points are turned into screen pixels through the main
// camera and fed as mouse or finger events, one engine frame per step.
#pragma once

#include <functional>

#include "platform/Engine.h"
#include "platform/core/Vec3.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace testsupport {

// Wraps a mouse or finger event in a callback and hands it to Frame, which opens the input frame,
// feeds the event and then runs the engine, so time moves on with every gesture. World points are
// projected only when the callback runs, through the main camera as it stands then, so one must
// exist before a gesture is made. The engine is borrowed and has to outlive the driver.
class TouchDriver final {
public:
    explicit TouchDriver(platform::Engine& engine) : _engine(engine) {}

    static platform::Vec3 ToScreen(platform::Vec3 world) {
        return platform::Camera::Main()->WorldToScreenPoint(world);
    }

    // One frame, with this frame's input fed first.
    void Frame(const std::function<void()>& feed = {}, float seconds = 1.0f / 60.0f) {
        platform::Input::BeginFrame();
        // Idle passes {}, an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (feed) {
            feed();
        }
        _engine.Frame(seconds);
    }
    void Idle(int frames, float seconds = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            Frame({}, seconds);
        }
    }

    void MouseDown(platform::Vec3 world, float seconds = 1.0f / 60.0f) {
        Frame([&] { platform::Input::MouseButton(true, ToScreen(world)); }, seconds);
    }
    void MouseMove(platform::Vec3 world, float seconds = 1.0f / 60.0f) {
        Frame([&] { platform::Input::MouseMove(ToScreen(world)); }, seconds);
    }
    void MouseUp(platform::Vec3 world, float seconds = 1.0f / 60.0f) {
        Frame([&] { platform::Input::MouseButton(false, ToScreen(world)); }, seconds);
    }
    // Press and release fall in separate frames, so a tap takes two steps, about 0.033 s of engine
    // time.
    void Tap(platform::Vec3 world) {
        MouseDown(world);
        MouseUp(world);
    }

    void FingerDown(long long finger, platform::Vec3 world) {
        Frame([&] { platform::Input::FingerDown(finger, ToScreen(world)); });
    }
    void FingerMove(long long finger, platform::Vec3 world) {
        Frame([&] { platform::Input::FingerMove(finger, ToScreen(world)); });
    }
    void FingerUp(long long finger, platform::Vec3 world) {
        Frame([&] { platform::Input::FingerUp(finger, ToScreen(world)); });
    }
    void FingerCancel(long long finger, platform::Vec3 world) {
        Frame([&] { platform::Input::FingerCancel(finger, ToScreen(world)); });
    }

private:
    platform::Engine& _engine;
};

}  // namespace testsupport
