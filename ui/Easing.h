// The thirty easing curves behind every timed movement, and the dispatcher that picks one by
// its EasingMethod. All pure single-precision functions of a progress value k.
#pragma once

#include "game/Enums.h"

namespace Easing {

// The eased value of progress k. strength is the overshoot of the BACK curves (0 for the
// default one) and is ignored by every other curve; a method outside the thirty gives k back.
// k is not clamped: callers decide what progress outside 0..1 means to them.
float Lerp(float k, Enums::EasingMethod method, float strength);

float Linear(float k);

namespace Quadratic {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Quadratic

namespace Cubic {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Cubic

namespace Quartic {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Quartic

namespace Quintic {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Quintic

namespace Sinusoidal {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Sinusoidal

namespace Exponential {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Exponential

namespace Circular {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Circular

// Amplitude 1, period 0.4. InOut keeps its tiny overshoot at both ends (about 0.000488).
namespace Elastic {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Elastic

// s is the overshoot; 0 stands for _s, which overshoots by 10 %.
namespace Back {
inline constexpr float _s = 1.70158f;
float In(float k, float s);
float Out(float k, float s);
float InOut(float k, float s);
}  // namespace Back

namespace Bounce {
float In(float k);
float Out(float k);
float InOut(float k);
}  // namespace Bounce

}  // namespace Easing
