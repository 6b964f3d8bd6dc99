// A small queue of deferred work counted in frames, so completions replay the same headless.
#include "platform/core/MainThread.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {
struct Pending {
    int framesLeft;
    std::function<void()> work;
};
std::vector<Pending>& Queue() {
    static std::vector<Pending> queue;
    return queue;
}
}  // namespace

void MainThread::Post(std::function<void()> work, int framesLater) {
    Queue().push_back({std::max(framesLater, 1), std::move(work)});
}

void MainThread::RunDue() {
    std::vector<std::function<void()>> due;
    auto& q = Queue();
    for (Pending& p : q) {
        if (--p.framesLeft <= 0) {
            due.push_back(std::move(p.work));
        }
    }
    std::erase_if(q, [](const Pending& p) { return p.framesLeft <= 0; });
    // Work posted while running waits for a later frame.
    for (auto& work : due) {
        work();
    }
}

void MainThread::Clear() {
    Queue().clear();
}
bool MainThread::HasPending() {
    return !Queue().empty();
}

}  // namespace platform
