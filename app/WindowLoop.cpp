// Window events, frame pacing and quitting.
#include "app/WindowLoop.h"

#include "app/Autoplay.h"

#include <SDL.h>

#include <cstdio>

#include "platform/Engine.h"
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
    SDL_RenderWindowToLogical(renderer, static_cast<int>(windowX), static_cast<int>(windowY), &x,
                              &y);
    return {x, y, 0.0f};
}

// Returns false when the player closed the window.
bool PollEvents(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_Event e;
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
                if (e.button.button == SDL_BUTTON_LEFT) {
                    Input::MouseButton(e.type == SDL_MOUSEBUTTONDOWN,
                                       ToLayout(renderer, static_cast<float>(e.button.x),
                                                static_cast<float>(e.button.y)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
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

void RunWindowLoop(Engine& engine, SdlRenderDevice& device, Autoplay* bot) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 first = SDL_GetPerformanceCounter();
    Uint64 last = first;
    uint64_t frames = 0;
    for (;;) {
        Input::BeginFrame();
        if (!PollEvents(device.Window(), device.NativeRenderer())) {
            break;
        }
        if (bot != nullptr) {
            bot->Step();
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = static_cast<float>(now - last) / static_cast<float>(frequency);
        last = now;
        engine.Frame(dt);
        ++frames;
        // Vsync paces most displays; the cap holds 60 fps where it does not.
        const double budget = 1.0 / Application::TargetFrameRate();
        const double spent =
            static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(frequency);
        if (spent < budget) {
            SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
    const double seconds =
        static_cast<double>(SDL_GetPerformanceCounter() - first) / static_cast<double>(frequency);
    if (seconds > 0.0) {
        char line[96];
        std::snprintf(line, sizeof line, "%llu frames in %.1f s (%.1f fps)",
                      static_cast<unsigned long long>(frames), seconds,
                      static_cast<double>(frames) / seconds);
        Log::Line(line);
    }
}

}  // namespace app
