// Process-level services: stop signals and ending the process at once.
#pragma once

namespace platform {

// Installs handler for the interrupt and termination signals (SIGINT, then
// SIGTERM). The handler may only store to lock-free atomics.
void install_stop_signals(void (*handler)(int));

// Ends the process immediately with status: no exit handlers run and threads
// still blocked (the console reading standard input) are not waited for.
[[noreturn]] void exit_now(int status);

}  // namespace platform
