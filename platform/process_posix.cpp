#include "platform/process.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace platform {

void install_stop_signals(void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // Restart interrupted reads (the console's fgets); the session's sleeps
  // restart themselves and poll the stop flag.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void exit_now(int status) { _exit(status); }

}  // namespace platform
