// The easing formulas, in single precision throughout so that every build animates alike.
// For the in-out curves K = 2k, and K < 1 selects the first half (K = 1 is the second half).
#include "ui/Easing.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Easing {
namespace {

constexpr float PI = 3.1415927f;

// Elastic: period 0.4 with the matching phase shift of a quarter period.
constexpr float ELASTIC_PERIOD = 0.4f;
constexpr float ELASTIC_SHIFT = ELASTIC_PERIOD / 4.0f;

float ElasticWave(float j) {
    return std::sin((j - ELASTIC_SHIFT) * (2.0f * PI) / ELASTIC_PERIOD);
}

// Back: every caller but the bonus popup passes 0 and means the default overshoot.
float BackOvershoot(float s) {
    return s != 0.0f ? s : Back::_s;
}

// The in-out back curve stretches the overshoot so each half overshoots like the whole.
constexpr float BACK_IN_OUT_SCALE = 1.525f;

}  // namespace

float Linear(float k) {
    return k;
}

namespace Quadratic {
float In(float k) {
    return k * k;
}
float Out(float k) {
    return k * (2.0f - k);
}
float InOut(float k) {
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * k * k;
    }
    return -0.5f * ((k - 1.0f) * (k - 3.0f) - 1.0f);
}
}  // namespace Quadratic

namespace Cubic {
float In(float k) {
    return k * k * k;
}
float Out(float k) {
    k -= 1.0f;
    return k * k * k + 1.0f;
}
float InOut(float k) {
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * k * k * k;
    }
    k -= 2.0f;
    return 0.5f * (k * k * k + 2.0f);
}
}  // namespace Cubic

namespace Quartic {
float In(float k) {
    return k * k * k * k;
}
float Out(float k) {
    k -= 1.0f;
    return 1.0f - k * k * k * k;
}
float InOut(float k) {
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * k * k * k * k;
    }
    k -= 2.0f;
    return -0.5f * (k * k * k * k - 2.0f);
}
}  // namespace Quartic

namespace Quintic {
float In(float k) {
    return k * k * k * k * k;
}
float Out(float k) {
    k -= 1.0f;
    return k * k * k * k * k + 1.0f;
}
float InOut(float k) {
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * k * k * k * k * k;
    }
    k -= 2.0f;
    return 0.5f * (k * k * k * k * k + 2.0f);
}
}  // namespace Quintic

namespace Sinusoidal {
float In(float k) {
    return 1.0f - std::cos(k * PI / 2.0f);
}
float Out(float k) {
    return std::sin(k * PI / 2.0f);
}
float InOut(float k) {
    return 0.5f * (1.0f - std::cos(PI * k));
}
}  // namespace Sinusoidal

namespace Exponential {
float In(float k) {
    return k == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (k - 1.0f));
}
float Out(float k) {
    return k == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * k);
}
float InOut(float k) {
    // Without these two the curve would miss 0 and 1 by about 0.0005.
    if (k == 0.0f) {
        return 0.0f;
    }
    if (k == 1.0f) {
        return 1.0f;
    }
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * std::pow(2.0f, 10.0f * (k - 1.0f));
    }
    return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (k - 1.0f)));
}
}  // namespace Exponential

namespace Circular {
float In(float k) {
    return 1.0f - std::sqrt(1.0f - k * k);
}
float Out(float k) {
    k -= 1.0f;
    return std::sqrt(1.0f - k * k);
}
float InOut(float k) {
    k *= 2.0f;
    if (k < 1.0f) {
        return -0.5f * (std::sqrt(1.0f - k * k) - 1.0f);
    }
    k -= 2.0f;
    return 0.5f * (std::sqrt(1.0f - k * k) + 1.0f);
}
}  // namespace Circular

namespace Elastic {
float In(float k) {
    if (k == 0.0f) {
        return 0.0f;
    }
    if (k == 1.0f) {
        return 1.0f;
    }
    const float j = k - 1.0f;
    return -std::pow(2.0f, 10.0f * j) * ElasticWave(j);
}
float Out(float k) {
    if (k == 0.0f) {
        return 0.0f;
    }
    if (k == 1.0f) {
        return 1.0f;
    }
    return std::pow(2.0f, -10.0f * k) * ElasticWave(k) + 1.0f;
}
// No end-point tests here, unlike In and Out: the curve's small miss at 0 and 1 is kept.
float InOut(float k) {
    k *= 2.0f;
    const float j = k - 1.0f;
    if (k < 1.0f) {
        return -0.5f * std::pow(2.0f, 10.0f * j) * ElasticWave(j);
    }
    return 0.5f * std::pow(2.0f, -10.0f * j) * ElasticWave(j) + 1.0f;
}
}  // namespace Elastic

namespace Back {
float In(float k, float s) {
    s = BackOvershoot(s);
    return k * k * ((s + 1.0f) * k - s);
}
float Out(float k, float s) {
    s = BackOvershoot(s);
    k -= 1.0f;
    return k * k * ((s + 1.0f) * k + s) + 1.0f;
}
float InOut(float k, float s) {
    const float t = BackOvershoot(s) * BACK_IN_OUT_SCALE;
    k *= 2.0f;
    if (k < 1.0f) {
        return 0.5f * (k * k * ((t + 1.0f) * k - t));
    }
    k -= 2.0f;
    return 0.5f * (k * k * ((t + 1.0f) * k + t) + 2.0f);
}
}  // namespace Back

namespace Bounce {
float In(float k) {
    return 1.0f - Out(1.0f - k);
}
// Four arcs, each lower than the last, meeting 1 at k = 1.
float Out(float k) {
    if (k < 1.0f / 2.75f) {
        return 7.5625f * k * k;
    }
    if (k < 2.0f / 2.75f) {
        k -= 1.5f / 2.75f;
        return 7.5625f * k * k + 0.75f;
    }
    if (k < 2.5f / 2.75f) {
        k -= 2.25f / 2.75f;
        return 7.5625f * k * k + 0.9375f;
    }
    k -= 2.625f / 2.75f;
    return 7.5625f * k * k + 0.984375f;
}
float InOut(float k) {
    if (k < 0.5f) {
        return 0.5f * In(2.0f * k);
    }
    return 0.5f * Out(2.0f * k - 1.0f) + 0.5f;
}
}  // namespace Bounce

namespace {

// A curve as the dispatcher calls it; only the BACK curves read the strength.
using Curve = float (*)(float k, float strength);

template <float (*F)(float)>
float Plain(float k, float /*strength*/) {
    return F(k);
}

// Indexed by EasingMethod value: ten families of in, out and in-out.
// clang-format off
constexpr auto CURVES = std::to_array<Curve>({
    Plain<Quadratic::In>, Plain<Quadratic::Out>, Plain<Quadratic::InOut>,
    Plain<Cubic::In>, Plain<Cubic::Out>, Plain<Cubic::InOut>,
    Plain<Quartic::In>, Plain<Quartic::Out>, Plain<Quartic::InOut>,
    Plain<Quintic::In>, Plain<Quintic::Out>, Plain<Quintic::InOut>,
    Plain<Sinusoidal::In>, Plain<Sinusoidal::Out>, Plain<Sinusoidal::InOut>,
    Plain<Exponential::In>, Plain<Exponential::Out>, Plain<Exponential::InOut>,
    Plain<Circular::In>, Plain<Circular::Out>, Plain<Circular::InOut>,
    Plain<Elastic::In>, Plain<Elastic::Out>, Plain<Elastic::InOut>,
    Back::In, Back::Out, Back::InOut,
    Plain<Bounce::In>, Plain<Bounce::Out>, Plain<Bounce::InOut>,
});
// clang-format on
static_assert(CURVES.size() == static_cast<std::size_t>(Enums::EasingMethod::BOUNCE_IN_OUT) + 1);

}  // namespace

float Lerp(float k, Enums::EasingMethod method, float strength) {
    const auto index = static_cast<int32_t>(method);
    // A number that names no curve (an enum cast from outside 0..29) leaves k as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= CURVES.size()) {
        return Linear(k);
    }
    return CURVES[static_cast<std::size_t>(index)](k, strength);
}

}  // namespace Easing
