// Window events, frame pacing and quitting.
#include "app/WindowLoop.h"

#include "app/Signals.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Engine.h"
#include "platform/core/FramePacing.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/sdl/SdlRenderDevice.h"

using namespace platform;

namespace app {
namespace {

// Window points to the layout's pixels (the renderer letterboxes the layout into the window).
Vec3 ToLayout(SDL_Renderer* renderer, float windowX, float windowY) {
    float x = 0.0f, y = 0.0f;
    // SDL takes whole window coordinates here, so the casts drop any fraction: a finger at 400.5
    // is looked up as 400. The result can still be fractional, as x and y come back as floats.
    SDL_RenderWindowToLogical(renderer, static_cast<int>(windowX), static_cast<int>(windowY), &x,
                              &y);
    return {x, y, 0.0f};
}

// Returns false when the player closed the window.
bool PollEvents(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_Event e;
    // Drains the whole queue, so one pass handles every event that is waiting. A quit returns at
    // once and leaves the events behind it unread.
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_MOUSEMOTION:
                Input::MouseMove(ToLayout(renderer, static_cast<float>(e.motion.x),
                                          static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Press and release share this path; the first argument tells them apart. Other
                // buttons are ignored.
                if (e.button.button == SDL_BUTTON_LEFT) {
                    Input::MouseButton(e.type == SDL_MOUSEBUTTONDOWN,
                                       ToLayout(renderer, static_cast<float>(e.button.x),
                                                static_cast<float>(e.button.y)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // window points before the layout conversion: 0.5 across an 800-point window is
                // 400.
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                const Vec3 p = ToLayout(renderer, e.tfinger.x * static_cast<float>(w),
                                        e.tfinger.y * static_cast<float>(h));
                const auto id = static_cast<long long>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    Input::FingerDown(id, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    Input::FingerMove(id, p);
                } else {
                    Input::FingerUp(id, p);
                }
                break;
            }
            case SDL_WINDOWEVENT:
                // A gesture must always end: losing focus ends it like a release.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    Input::CancelAll();
                }
                break;
            case SDL_KEYDOWN:
                // The system repeats a held key; dropping the repeats makes one press one KeyDown.
                if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_ESCAPE) {
                    Input::KeyDown(Key::ESCAPE);
                } else if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_AC_BACK) {
                    Input::KeyDown(Key::BACK);
                }
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

LoopStats RunWindowLoop(Engine& engine, SdlRenderDevice& device, const std::function<void()>& feed,
                        double speed) {
    using Clock = std::chrono::steady_clock;
    // Every time below is in seconds since this point on a steady clock, so changes to the wall
    // clock disturb neither the pacing nor the totals.
    const Clock::time_point first = Clock::now();
    const auto since = [first](Clock::time_point t) {
        return std::chrono::duration<double>(t - first).count();
    };
    const bool vsync = device.VSync();
    Clock::time_point last = first;
    double deadline = 0.0;
    unsigned long long frames = 0, dropped = 0;
    double owed = 0.0;  // game frames due at this speed
    for (;;) {
        const Clock::time_point start = Clock::now();
        // Must come before the events are polled, so that they land in the frame being opened.
        Input::BeginFrame();
        // A signal or a closed standard output ends the game as closing the window does.
        if (!PollEvents(device.Window(), device.NativeRenderer()) ||
            Signals::StopRequested() != 0 || Signals::OutputFailed() != 0) {
            break;
        }
        // Real time between the starts of two passes, near zero on the first. It is not scaled by
        // speed: each game frame run in this pass gets the same dt.
        const float dt = std::chrono::duration<float>(start - last).count();
        last = start;
        owed += speed;
        // The fraction left over carries into the next pass. At speed 2.5 the first pass runs 2
        // frames and keeps 0.5, the second has 3.0 and runs 3. At 0.5 every other pass runs one.
        for (; owed >= 1.0; owed -= 1.0) {
            if (feed) {
                feed();
            }
            engine.Frame(dt);
            // Opens a new input frame for the next game frame of this pass, which would otherwise
            // share the one just played.
            Input::BeginFrame();
        }
        // Counts passes of the loop, not game frames, so the logged rate does not grow with speed.
        ++frames;
        // Vsync paces most displays; elsewhere the loop sleeps to the next slot of the target
        // rate, even after a late frame, and never spins.
        const FramePlan plan = PlanNextFrame(deadline, since(start), since(Clock::now()),
                                             1.0 / Application::TargetFrameRate(), vsync);
        // Kept for the next pass, whose plan starts from this slot.
        deadline = plan.deadline;
        dropped += static_cast<unsigned long long>(plan.dropped);
        if (plan.sleep > 0.0) {
            // Waits for a fixed moment rather than a duration, so time spent since the plan was
            // made does not lengthen the wait.
            std::this_thread::sleep_until(first +
                                          std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(plan.deadline)));
        }
    }
    const double seconds = since(Clock::now());
    // Guards the division below; the totals are returned either way.
    if (seconds > 0.0) {
        char line[128];
        std::snprintf(line, sizeof line, "%llu frames in %.1f s (%.1f fps, %llu dropped)", frames,
                      seconds, static_cast<double>(frames) / seconds, dropped);
        Log::Line(line);
    }
    return {frames, dropped, seconds};
}

}  // namespace app
