// The headless driver for the page's window.ozrith (app/web/api.js): script lines, the dump, the
// state and where targets are. Each call runs to its end before the browser draws again.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/Driver.h"
#include "app/Probe.h"
#include "app/Script.h"
#include "app/WebGame.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

using namespace platform;
using app::G;
using app::PrintTrace;
using app::WebGame;

// The driver, for window.ozrith. Each call runs to the end before the browser draws again.
extern "C" {

// Runs script lines at the fixed frame time; answers {"output", "exitCode", "error"} as JSON.
EMSCRIPTEN_KEEPALIVE const char* ozrith_web_run(const char* text) {
    static std::string answer;
    WebGame& g = G();
    nlohmann::json result{{"output", ""}, {"exitCode", 0}, {"error", ""}};
    const app::ParsedScript script = app::ParseScript(text);
    if (!script.ok()) {
        result["exitCode"] = 2;
        result["error"] = "script " + script.error;
    } else if (!g.engine || g.runningScript) {
        result["exitCode"] = 1;
        result["error"] = g.engine ? "a script is already running" : "the game has not started";
    } else {
        std::string output;
        const auto print = [&output, trace = g.options.trace](const std::string& line) {
            output += line;
            output += '\n';
            if (trace) {
                PrintTrace(line);
            }
        };
        if (g.options.trace) {
            Trace::SetSink(print);
        }
        g.runningScript = true;
        g.engine->SetPresentEveryFrame(false);
        Input::BeginFrame();
        app::Driver driver(*g.engine, [&output](const std::string& line) {
            output += line;
            output += '\n';
        });
        driver.SetBeforeFrame([&g] { g.watcher.Step(); });
        const app::DriverResult run = driver.Run(script);
        g.engine->SetPresentEveryFrame(true);
        g.runningScript = false;
        if (g.options.trace) {
            Trace::SetSink(PrintTrace);
        }
        result["output"] = output;
        result["exitCode"] = run.exitCode;
        result["error"] = run.error;
    }
    answer = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* ozrith_web_dump() {
    static std::string answer;
    answer = app::Probe::Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

// 1 while the page holds a scene's first frame for its pictures (the game waits meanwhile).
EMSCRIPTEN_KEEPALIVE int ozrith_web_waiting() {
    return G().device && G().device->Waiting() ? 1 : 0;
}

// The top of the game's state stack, or "" outside a game.
EMSCRIPTEN_KEEPALIVE const char* ozrith_web_state() {
    static std::string answer;
    answer = app::Probe::CurrentState().value_or("");
    return answer.c_str();
}

// A driver target ("deck:0", "board:2,3", "button:Play") as {"x", "y"} in world units and
// {"cssX", "cssY"} on the page, for touches made through the browser; {"error"} when it is none.
EMSCRIPTEN_KEEPALIVE const char* ozrith_web_target(const char* name) {
    static std::string answer;
    std::string error;
    nlohmann::json result;
    const auto world = app::Probe::ResolveTarget(name, error);
    const Camera* camera = Camera::Main();
    if (!world || camera == nullptr || !G().device) {
        result["error"] = world ? "no camera" : error;
    } else {
        const Vec3 layout = camera->WorldToScreenPoint(*world);
        float x = layout.x, y = layout.y;
        G().device->LayoutToCanvas(x, y);
        double cssW = 0.0, cssH = 0.0;
        WebRenderDevice::CssSize(cssW, cssH);
        result["x"] = world->x;
        result["y"] = world->y;
        result["cssX"] = x * cssW / G().device->OutputWidth();
        result["cssY"] = y * cssH / G().device->OutputHeight();
    }
    answer = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

}  // extern "C"
