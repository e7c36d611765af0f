// Process-level services: stop signals and ending the process at once.
#pragma once

namespace platform {

// Installs handler for the signals that ask the miner to stop: interrupt and
// termination (SIGINT, then SIGTERM) and, where there is one, the hang-up of
// the terminal (SIGHUP: a closed SSH session), which thus ends a run the
// same way, with its summary and status 0. The handler may only store to
// lock-free atomics.
void install_stop_signals(void (*handler)(int));

// Ends the process immediately with status: no exit handlers run and threads
// still blocked (the console reading standard input) are not waited for.
[[noreturn]] void exit_now(int status);

}  // namespace platform
