// What the socket tests observe through the system's own calls rather than
// platform/net.h: a socket's blocking mode, its keep-alive settings, a port
// claimed without listening, and the broken-pipe signal. One implementation
// per system (socket_probe_posix.cpp, socket_probe_win32.cpp).
#pragma once

#include <vector>

#include "platform/net.h"

namespace platform {

// True when reads and writes on `s` return at once instead of waiting.
bool is_non_blocking(Socket s);

// A socket bound to the address but not listening: connects to it are
// refused. kNoSocket when the bind fails.
Socket bind_only(const NetAddress& a);

// One keep-alive setting as the system reports it back. An optional one may
// be unreadable where the system sets it another way (Windows before 10
// version 1709, and Wine, take the timing only through a control code that
// cannot be read back).
struct KeepAliveSetting {
  const char* label;
  int expected;
  int value;
  bool readable;
  bool optional;
};
std::vector<KeepAliveSetting> keepalive_settings(Socket s);

// True when a write to a closed peer raises no signal that ends the process.
bool broken_pipe_ignored();

// For the length of a test, the broken-pipe signal (where there is one) has
// its default action, which ends the process.
class BrokenPipeDefault {
 public:
  BrokenPipeDefault();
  ~BrokenPipeDefault();
  BrokenPipeDefault(const BrokenPipeDefault&) = delete;
  BrokenPipeDefault& operator=(const BrokenPipeDefault&) = delete;

 private:
  void (*previous_)(int) = nullptr;
};

}  // namespace platform
