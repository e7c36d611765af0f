#include "socket_probe.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace platform {

bool is_non_blocking(Socket s) { return (fcntl(s, F_GETFL, 0) & O_NONBLOCK) != 0; }

Socket bind_only(const NetAddress& a) {
  Socket s = socket(a.family, a.socktype, a.protocol);
  if (s < 0) return kNoSocket;
  if (bind(s, reinterpret_cast<const sockaddr*>(a.bytes), a.length) != 0) {
    close(s);
    return kNoSocket;
  }
  return s;
}

std::vector<KeepAliveSetting> keepalive_settings(Socket s) {
  struct Option {
    int level, name, expected;
    const char* label;
  };
  const Option options[] = {{SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
                            {IPPROTO_TCP, TCP_KEEPIDLE, 60, "TCP_KEEPIDLE"},
                            {IPPROTO_TCP, TCP_KEEPINTVL, 10, "TCP_KEEPINTVL"},
                            {IPPROTO_TCP, TCP_KEEPCNT, 3, "TCP_KEEPCNT"}};
  std::vector<KeepAliveSetting> out;
  for (const Option& o : options) {
    int value = -1;
    socklen_t len = sizeof(value);
    const bool readable = getsockopt(s, o.level, o.name, &value, &len) == 0;
    out.push_back({o.label, o.expected, value, readable, false});
  }
  return out;
}

bool broken_pipe_ignored() {
  struct sigaction current {};
  return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

BrokenPipeDefault::BrokenPipeDefault() : previous_(std::signal(SIGPIPE, SIG_DFL)) {}

BrokenPipeDefault::~BrokenPipeDefault() { std::signal(SIGPIPE, previous_); }

}  // namespace platform
