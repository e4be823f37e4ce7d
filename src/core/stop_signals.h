#pragma once
#include <functional>

// The signals that would end the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE) become the
// operator's stop, so that no front end leaves the machine running: the first one sets
// a stop request (the running machine work stops the unit with "H" and ends as after the
// Stop button) and is remembered for the front end, which then ends its work the normal
// way, saves the event log and exits non-zero. A second SIGINT sends "H" once more at once
// through `emergencyStop`; it never cuts the stop short: the work still ends with the
// machine read standing and everything switched off. SIGKILL cannot be caught: the unit
// then runs what it has queued to its end.

namespace mivora {

// Installs the handlers and their watcher thread once per process; call it before other
// threads start. `emergencyStop` must not wait for the running exchange.
void InstallStopSignals(std::function<void()> emergencyStop);

// The first stop signal received (its number), 0 when none came.
int StopSignalReceived();

// Back to "no signal received" (for tests).
void ResetStopSignals();

}  // namespace mivora
