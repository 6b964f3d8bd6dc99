// One frame of the game, the same for the window, the headless driver, tests and benchmarks:
// Start and Update passes, audio fades, drawing, then deferred destroys and a pending scene load.
#pragma once

#include <string>

#include "platform/render/DrawList.h"

namespace platform {

class RenderDevice;
class AudioBackend;

struct EngineConfig final {
    // Null devices are allowed: nothing is drawn or heard, everything else runs.
    RenderDevice* render = nullptr;
    AudioBackend* audio = nullptr;
    // Headless runs draw only when a screenshot is asked for; a window draws every frame.
    bool presentEveryFrame = false;
    // Layout size when there is no device (pixels), and the pixels cut from top and bottom.
    int width = 1080;
    int height = 2340;
    int safeTop = 0;
    int safeBottom = 0;
};

class Engine final {
public:
    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the first scene at once.
    void Start(int firstScene);
    // Runs one frame covering `seconds`. Feed the frame's input first (Input::BeginFrame, then
    // the events).
    void Frame(float seconds);
    // Writes the last frame as PNG; false with why (one line) on failure.
    bool Screenshot(const std::string& path, std::string& error);
    // The same, logging the failure.
    bool Screenshot(const std::string& path);
    // Whether each frame is drawn (the browser turns it off while a script runs its frames).
    void SetPresentEveryFrame(bool present) { _config.presentEveryFrame = present; }
    // The pixels cut from top and bottom for the next scene's layout (a phone turned, or the
    // page learnt its insets).
    void SetSafeArea(int top, int bottom) {
        _config.safeTop = top;
        _config.safeBottom = bottom;
    }
    const DrawList& LastFrame() const { return _frame; }

private:
    void LayOut(int scene);
    EngineConfig _config;
    DrawList _frame;
};

}  // namespace platform
