// Script execution: each touch step and each frame goes through the same input state and the
// same frame function as the window.
#include "app/Driver.h"

#include "app/Autoplay.h"
#include "app/Probe.h"
#include "app/Signals.h"
#include "platform/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

#include <csignal>
#include <cstring>

using namespace platform;

namespace app {
namespace {
// Plays a parsed script against the engine, one command after another, and turns the outcome into
// an exit code with a one-line reason. Run is the only loop. Commands that take time go through
// Step, which runs one frame at the fixed frame time, and touch commands reach it through Touch.
// Probe supplies what the script asks about the game: target positions, the current state and the
// dump. Stop requests are looked for before each command and before each frame of the frames,
// until and autoplay commands, so a long wait can be ended early.
enum Phase { DOWN, MOVE, UP };
constexpr long long kFinger = 1;

const char* SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

// Asked from outside to stop (a signal, or standard output gone): the result to end with.
std::optional<DriverResult> StopAsked() {
    // A signal is looked at before failed output, so when both have happened the run reports the
    // signal and its exit status.
    if (const int signal = Signals::StopRequested(); signal != 0) {
        return DriverResult{Signals::ExitStatusFor(signal),
                            std::string("stopped by ") + SignalName(signal)};
    }
    if (const int error = Signals::OutputFailed(); error != 0) {
        // A positive value is an errno and gets its system text; a negative one carries no errno,
        // so a fixed text stands in.
        return DriverResult{1, std::string("cannot write to standard output: ") +
                                   (error > 0 ? std::strerror(error) : "write failed")};
    }
    return std::nullopt;
}
}  // namespace

Driver::Driver(Engine& engine, std::function<void(const std::string&)> out)
    : _engine(engine), _out(std::move(out)) {}

void Driver::Step() {
    if (_beforeFrame) {
        _beforeFrame();
    }
    _engine.Frame(FRAME_TIME);
    // The next frame's input opens as soon as this frame is over, so touches made between two
    // Steps belong to the coming frame. Run opens the first one itself.
    Input::BeginFrame();
}

// Targets are looked up when the command runs, not when the script is parsed, so "deck:0" means
// the die lying there at that moment.
std::optional<Vec3> Driver::Resolve(const Point& p, std::string& error) const {
    if (p.world) {
        return p.world;
    }
    return Probe::ResolveTarget(p.target, error);
}

// Feeds one touch event and then runs a frame, so each event is seen by a frame of its own: a tap
// takes two frames.
void Driver::Touch(int phase, Vec3 world) {
    const Camera* camera = Camera::Main();
    // Without a main camera the world point is passed on unconverted.
    const Vec3 screen = camera != nullptr ? camera->WorldToScreenPoint(world) : world;
    // The scripted source feeds both the touch list and the mouse, as a phone and a desktop would.
    switch (phase) {
        case DOWN:
            Input::FingerDown(kFinger, screen);
            Input::MouseButton(true, screen);
            break;
        case MOVE:
            Input::FingerMove(kFinger, screen);
            Input::MouseMove(screen);
            break;
        default:
            Input::FingerUp(kFinger, screen);
            Input::MouseButton(false, screen);
            break;
    }
    Step();
}

DriverResult Driver::Run(const ParsedScript& script) {
    Input::BeginFrame();
    auto fail = [](const Command& c, const std::string& message) {
        return DriverResult{1, "script line " + std::to_string(c.line) + ": " + message};
    };
    for (const Command& c : script.commands) {
        if (auto stop = StopAsked()) {
            return *stop;
        }
        std::string error;
        switch (c.kind) {
            case Command::Kind::FRAMES:
                for (int i = 0; i < c.count; ++i) {
                    if (auto stop = StopAsked()) {
                        return *stop;
                    }
                    Step();
                }
                break;
            case Command::Kind::UNTIL: {
                int frames = 0;
                // With no running game the state is empty, which differs from every name, so the
                // wait goes on through the title.
                while (Probe::CurrentState() != c.text) {
                    if (auto stop = StopAsked()) {
                        return *stop;
                    }
                    // The state is checked once more after the last allowed frame. A MAX of 0
                    // tests the state without running a frame.
                    if (frames++ >= c.count) {
                        return fail(c, "state " + c.text + " not reached in " +
                                           std::to_string(c.count) + " frames");
                    }
                    Step();
                }
                break;
            }
            case Command::Kind::DOWN:
            case Command::Kind::MOVE:
            case Command::Kind::UP:
            case Command::Kind::TAP: {
                const auto p = Resolve(c.a, error);
                if (!p) {
                    return fail(c, error);
                }
                if (c.kind == Command::Kind::TAP) {
                    Touch(DOWN, *p);
                    Touch(UP, *p);
                } else {
                    Touch(c.kind == Command::Kind::DOWN   ? DOWN
                          : c.kind == Command::Kind::MOVE ? MOVE
                                                          : UP,
                          *p);
                }
                break;
            }
            case Command::Kind::DRAG: {
                const auto from = Resolve(c.a, error);
                if (!from) {
                    return fail(c, error);
                }
                // Both ends are found before the press, so a bad second target cannot leave the
                // finger down.
                const auto to = Resolve(c.b, error);
                if (!to) {
                    return fail(c, error);
                }
                Touch(DOWN, *from);
                // With 10 steps the moves land at 1/10, 2/10 and so on up to 10/10 of the way. The
                // release then repeats the end point, and the drag takes 12 frames.
                for (int i = 1; i <= c.count; ++i) {
                    Touch(MOVE, Vec3::Lerp(*from, *to, static_cast<float>(i) / c.count));
                }
                Touch(UP, *to);
                break;
            }
            case Command::Kind::DUMP:
                _out(Probe::Dump().dump());
                break;
            case Command::Kind::SCREENSHOT:
                // The reason is the run's one line.
                if (!_engine.Screenshot(c.text, error)) {
                    return fail(c, error);
                }
                break;
            case Command::Kind::AUTOPLAY: {
                // The bot never opens a pause menu's way out: it would wait for ever.
                if (const auto state = Probe::CurrentState(); state == "PAUSED") {
                    return fail(c, "autoplay cannot play from state " + *state);
                }
                // The parser's -1 stands for no number given and becomes an empty limit; 0 is
                // passed on as a real one.
                Autoplay bot(c.count >= 0 ? std::optional<int>(c.count) : std::nullopt);
                // A game lasts minutes; far beyond that the bot or the game is stuck.
                constexpr int kMaxFrames = 2'000'000;
                int frames = 0;
                while (!bot.Done()) {
                    if (auto stop = StopAsked()) {
                        return *stop;
                    }
                    if (frames++ >= kMaxFrames) {
                        return fail(c, "autoplay made no progress in " +
                                           std::to_string(kMaxFrames) + " frames");
                    }
                    // The bot's input has to go in before the frame that is to see it.
                    bot.Step();
                    Step();
                    if (_afterFrame) {
                        _afterFrame();
                    }
                }
                break;
            }
            case Command::Kind::QUIT:
                return {};
        }
    }
    // Catches a stop that arrived during the last command, which no later check in the loop would
    // see.
    return StopAsked().value_or(DriverResult{});
}

}  // namespace app
