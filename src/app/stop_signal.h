// SIGTERM and SIGINT end a run cleanly: the handlers only raise a flag that the run loops check
// each frame, so the run leaves its loop, saves and shuts down as on a normal end. A second signal
// ends the process at once. Installed before SDL starts, whose own handlers then stay out.
#pragma once

namespace zarn {

/// Installs the handlers (idempotent).
void InstallStopSignals();
/// The signal that asked the run to stop, or 0.
int StopSignal();
/// For tests: forget a signal received.
void ClearStopSignal();

}  // namespace zarn
