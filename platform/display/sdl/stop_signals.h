// The signals that end a run from outside (SIGTERM, SIGINT, SIGHUP). Their handler only notes
// the signal and wakes the display's wait, which then ends the run cleanly: input released,
// the screen given back.
#pragma once

namespace win16::detail {

// Installs the handlers; call once, before the display opens.
void install_stop_signals();
// The signal that asked the run to end, 0 while none has.
int stop_signal();
// A descriptor that becomes readable when a signal has asked the run to end, -1 before
// install_stop_signals.
int stop_signal_fd();

}  // namespace win16::detail
