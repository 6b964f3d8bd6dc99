// The credit of display time: a frame costs one period; late callbacks are not owed extra frames.
#include "platform/core/DisplayPacing.h"

#include <algorithm>

namespace platform {
namespace {
// A callback this early is still taken: timestamps jitter around the display's period.
constexpr double kToleranceMs = 2.0;
}  // namespace

double PaceDisplayFrame(DisplayPacer& pacer, double nowMs, double targetRate, double stallSeconds) {
    const double period = 1000.0 / std::max(targetRate, 1.0);
    const double sinceCall = pacer.lastCallMs < 0.0 ? period : nowMs - pacer.lastCallMs;
    pacer.lastCallMs = nowMs;
    const bool stalled = sinceCall < 0.0 || sinceCall > stallSeconds * 1000.0;
    pacer.credit = stalled ? period : pacer.credit + sinceCall;
    if (pacer.credit < period - kToleranceMs) {
        return 0.0;
    }
    pacer.credit = std::clamp(pacer.credit - period, -kToleranceMs, period * 0.5);
    const double seconds =
        pacer.lastFrameMs < 0.0 || stalled ? period / 1000.0 : (nowMs - pacer.lastFrameMs) / 1000.0;
    pacer.lastFrameMs = nowMs;
    return std::max(seconds, 1e-6);
}

}  // namespace platform
