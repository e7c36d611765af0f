#include "socket_probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

// Winsock cannot report a socket's mode, so a read with a short receive
// timeout tells: a non-blocking socket answers WSAEWOULDBLOCK at once, a
// blocking one waits for the timeout. The timeout is removed again.
bool is_non_blocking(Socket s) {
  const SOCKET native = static_cast<SOCKET>(s);
  DWORD timeout_ms = 50;
  setsockopt(native, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
  char byte;
  const int r = recv(native, &byte, 1, MSG_PEEK);
  const bool would_block = r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK;
  timeout_ms = 0;
  setsockopt(native, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
  return would_block;
}

Socket bind_only(const NetAddress& a) {
  const SOCKET s = socket(a.family, a.socktype, a.protocol);
  if (s == INVALID_SOCKET) return kNoSocket;
  if (bind(s, reinterpret_cast<const sockaddr*>(a.bytes), static_cast<int>(a.length)) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return s;
}

// The per-socket keep-alive options of Windows 10 1709 and later, with the
// values their headers give them where a header lacks them.
std::vector<KeepAliveSetting> keepalive_settings(Socket s) {
  struct Option {
    int level, name, expected;
    const char* label;
  };
  const Option options[] = {{SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
                            {IPPROTO_TCP, 3, 60, "TCP_KEEPALIVE"},
                            {IPPROTO_TCP, 17, 10, "TCP_KEEPINTVL"},
                            {IPPROTO_TCP, 16, 3, "TCP_KEEPCNT"}};
  std::vector<KeepAliveSetting> out;
  for (const Option& o : options) {
    DWORD value = 0;
    int len = sizeof(value);
    const bool readable =
        getsockopt(static_cast<SOCKET>(s), o.level, o.name, reinterpret_cast<char*>(&value), &len) == 0;
    out.push_back({o.label, o.expected, static_cast<int>(value), readable, o.level == IPPROTO_TCP});
  }
  return out;
}

// Windows has no broken-pipe signal: such a write fails with an error.
bool broken_pipe_ignored() { return true; }

BrokenPipeDefault::BrokenPipeDefault() = default;

BrokenPipeDefault::~BrokenPipeDefault() = default;

}  // namespace platform
