// The headless driver: runs a script of touches and waits against the real game.
#pragma once

#include <functional>
#include <string>

#include "app/Script.h"

namespace platform {
class Engine;
}

namespace app {

struct DriverResult final {
    int exitCode = 0;
    std::string error;  // one line when exitCode is not 0
};

class Driver final {
public:
    // `out` receives every JSON line (dumps and, with --trace, the trace).
    Driver(platform::Engine& engine, std::function<void(const std::string&)> out);
    DriverResult Run(const ParsedScript& script);
    // Called after every frame the bot plays (the soak test checks its invariants here).
    void SetAfterFrame(std::function<void()> check) { _afterFrame = std::move(check); }
    // Called before every frame once its input is in (a watched replay feeds its touches here).
    void SetBeforeFrame(std::function<void()> feed) { _beforeFrame = std::move(feed); }

    // The fixed frame time of headless runs.
    static constexpr float FRAME_TIME = 1.0f / 60.0f;

private:
    void Step();
    std::optional<platform::Vec3> Resolve(const Point& p, std::string& error) const;
    void Touch(int phase, platform::Vec3 world);

    platform::Engine& _engine;
    std::function<void(const std::string&)> _out;
    std::function<void()> _afterFrame;
    std::function<void()> _beforeFrame;
};

}  // namespace app
