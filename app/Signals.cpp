// The handlers only record the signal; the loops look at it between frames.
#include "app/Signals.h"

#include <csignal>

#include <atomic>
#include <initializer_list>

namespace app::Signals {
namespace {

volatile std::sig_atomic_t g_stop = 0;
std::atomic<int> g_outputError{0};

void OnStopSignal(int signal) {
    g_stop = signal;
}

}  // namespace

void Install() {
    // Cleared before the handlers go in, so a signal that arrives during the rest of the set-up is
    // kept.
    Clear();
    // The flags stay zero, without SA_RESTART, so a blocking read fails with EINTR when a stop
    // signal arrives.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int StopRequested() {
    return g_stop;
}

void MarkOutputFailed(int error) {
    int none = 0;
    // The first error since Clear stays: 32 and then 5 leaves 32. An error of 0 is stored as -1,
    // because 0 means no failure.
    g_outputError.compare_exchange_strong(none, error == 0 ? -1 : error);
}

int OutputFailed() {
    return g_outputError;
}

void Clear() {
    g_stop = 0;
    g_outputError = 0;
}

}  // namespace app::Signals
