// A test fixture that starts and ends every test with the engine's global state empty, so tests
// in one process cannot see each other's objects, touches, tracks or clock.
#pragma once

#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"

namespace testsupport {

inline void ResetEngineState() {
    platform::MainThread::Clear();
    platform::Scene::Clear();
    platform::Input::Reset();
    platform::Audio::Reset();
    platform::Audio::SetBackend(nullptr);
    platform::Time::Reset();
}

class CleanEngine : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
};

// One frame as the engine runs it, without drawing.
inline void RunFrame(float seconds = 1.0f / 60.0f) {
    platform::Time::BeginFrame(seconds);
    platform::Scene::UpdateAll();
    platform::Scene::EndOfFrame();
}

}  // namespace testsupport
