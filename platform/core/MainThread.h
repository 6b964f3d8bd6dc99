// Completions of asynchronous platform work (service start-up, sign-in, review steps) arrive here
// and run on the main thread at the start of a later frame, never inside the call that asked.
#pragma once

#include <functional>

namespace platform {

namespace MainThread {
// Runs `work` at the start of the frame `framesLater` frames from now (at least the next one).
void Post(std::function<void()> work, int framesLater = 1);
// Engine side: runs the work that is due this frame.
void RunDue();
// Drops everything pending (program end, tests).
void Clear();
bool HasPending();
}  // namespace MainThread

}  // namespace platform
