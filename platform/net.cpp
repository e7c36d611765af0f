// The parts of the socket layer that need no system call of their own, shared
// by every system's implementation (net_posix.cpp, net_win32.cpp).
#include "platform/net.h"

namespace platform {

ConnectResult connect_any(const std::vector<NetAddress>& addresses,
                          const std::atomic<int32_t>& stop, Socket* out, ConnectWait wait,
                          ConnectFailure* why) {
  for (const NetAddress& a : addresses) {
    const ConnectResult r = connect_address(a, stop, out, wait, why);
    if (r != ConnectResult::kFailed) return r;
  }
  return ConnectResult::kFailed;
}

}  // namespace platform
