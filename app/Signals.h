// How a run is asked to stop from outside: SIGTERM, SIGINT and SIGHUP end the window or the
// headless driver as closing the window does (queued saves land, the exit status names the
// signal), and a write to a closed standard output ends it cleanly instead of killing it.
#pragma once

namespace app::Signals {

// Installs the handlers (no request so far) and ignores SIGPIPE.
void Install();
// The signal that asked the run to stop, or 0.
int StopRequested();
// The exit status of a run stopped by `signal`: 128 + its number, as a shell reports it.
inline int ExitStatusFor(int signal) {
    return 128 + signal;
}
// Standard output could not be written (its reader went): the run ends with exit status 1.
void MarkOutputFailed(int error);
// The errno of the failed write, or 0.
int OutputFailed();
// Back to no request (tests).
void Clear();

}  // namespace app::Signals
