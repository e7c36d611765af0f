// POSIX sockets behind platform/net.h.
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

static_assert(sizeof(sockaddr_storage) <= sizeof(NetAddress::bytes));

namespace {

const sockaddr* as_sockaddr(const NetAddress& address) {
  return reinterpret_cast<const sockaddr*>(address.bytes);
}

int wait_for(Socket s, short events, int timeout_ms) {
  // poll() silently skips negative descriptors; that would be a wait forever.
  if (s < 0) return -1;
  pollfd entry{s, events, 0};
  int r = poll(&entry, 1, timeout_ms < 0 ? -1 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (entry.revents & POLLNVAL) return -1;
  // POLLERR/POLLHUP count as ready: the next read, write or SO_ERROR reports it.
  return 1;
}

// getaddrinfo into our own list; `flags` 0 for the pool, numeric-only for listeners.
std::vector<NetAddress> lookup(const char* host, int port, int flags, std::string* error = nullptr) {
  char service[8];  // a port has at most 5 digits; 7 leaves room
  int n = std::snprintf(service, sizeof(service), "%d", port);
  if (n < 0 || n >= static_cast<int>(sizeof(service))) return {};

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(host, service, &hints, &list);
  if (status != 0) {
    if (error) *error = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
    return {};
  }

  std::vector<NetAddress> out;
  for (const addrinfo* p = list; p != nullptr; p = p->ai_next) {
    if (p->ai_addr == nullptr || p->ai_addrlen > sizeof(NetAddress::bytes)) continue;
    NetAddress a;
    a.family = p->ai_family;
    a.socktype = p->ai_socktype;
    a.protocol = p->ai_protocol;
    a.length = static_cast<uint32_t>(p->ai_addrlen);
    std::memcpy(a.bytes, p->ai_addr, p->ai_addrlen);
    out.push_back(a);
  }
  freeaddrinfo(list);
  return out;
}

}  // namespace

std::vector<NetAddress> resolve(const char* host, int port, std::string* error) {
  std::vector<NetAddress> out = lookup(host, port, 0, error);
  if (out.empty() && error && error->empty()) *error = "no address";
  return out;
}

std::string describe(const ConnectFailure& failure, int wait_ms) {
  if (failure.timed_out) return "no answer within " + std::to_string(wait_ms / 1000) + " s";
  if (failure.error == ECONNREFUSED) return "connection refused";
  if (failure.error == 0) return "connection failed";
  std::string text = std::strerror(failure.error);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string numeric_host(const NetAddress& address) {
  char text[NI_MAXHOST];
  if (getnameinfo(as_sockaddr(address), address.length, text, sizeof(text), nullptr, 0,
                  NI_NUMERICHOST) != 0)
    return {};
  return text;
}

ConnectResult connect_address(const NetAddress& address, const std::atomic<int32_t>& stop,
                              Socket* out, ConnectWait wait, ConnectFailure* why) {
  ConnectFailure unused;
  if (!why) why = &unused;
  *why = {};
  Socket s = socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
  if (s < 0) {
    why->error = errno;
    return ConnectResult::kFailed;
  }
  if (!set_blocking(s, false)) {
    why->error = errno;
    close(s);
    return ConnectResult::kFailed;
  }
  if (connect(s, as_sockaddr(address), address.length) == 0) {
    set_blocking(s, true);
    *out = s;
    return ConnectResult::kConnected;
  }
  if (errno != EINPROGRESS) {
    why->error = errno;
    close(s);
    return ConnectResult::kFailed;
  }
  for (int step = 0; step < wait.steps; ++step) {
    // Relaxed is enough: the flag carries no data, and a stop seen one step
    // late only costs one more wait.
    if (stop.load(std::memory_order_relaxed) != 0) {
      close(s);
      return ConnectResult::kStopped;
    }
    int ready = wait_writable(s, wait.step_ms);
    if (ready == 0) {
      why->timed_out = step + 1 == wait.steps;
      continue;
    }
    if (ready < 0) {
      why->error = errno;
      break;
    }
    // Writable means the attempt finished; SO_ERROR says how.
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    set_blocking(s, true);
    if (error == 0) {
      *out = s;
      return ConnectResult::kConnected;
    }
    why->error = error;
    break;
  }
  close(s);
  return ConnectResult::kFailed;
}

bool set_send_buffer(Socket s, int bytes) {
  return setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

bool enable_keepalive(Socket s) {
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) return false;
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
  int idle = 60;
  int interval = 10;
  int count = 3;
  setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
  setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
  setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
#endif
  return true;
}

bool set_blocking(Socket s, bool blocking) {
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return wanted == flags || fcntl(s, F_SETFL, wanted) == 0;
}

long send_some(Socket s, const void* data, size_t size) {
  for (;;) {
    ssize_t n = send(s, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

long recv_some(Socket s, void* data, size_t size) {
  for (;;) {
    ssize_t n = recv(s, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

int wait_readable(Socket s, int timeout_ms) { return wait_for(s, POLLIN, timeout_ms); }

int wait_writable(Socket s, int timeout_ms) { return wait_for(s, POLLOUT, timeout_ms); }

void shutdown_both(Socket s) {
  if (s != kNoSocket) shutdown(s, SHUT_RDWR);
}

long unsent_bytes(Socket s) {
#if defined(SIOCOUTQ)
  int queued = 0;
  if (s != kNoSocket && ioctl(s, SIOCOUTQ, &queued) == 0) return queued;
#endif
  (void)s;
  return -1;
}

void shutdown_write(Socket s) {
  if (s != kNoSocket) shutdown(s, SHUT_WR);
}

void close_socket(Socket s) {
  if (s != kNoSocket) close(s);
}

bool is_ip_literal(const char* host) {
  unsigned char scratch[sizeof(in6_addr)];
  return inet_pton(AF_INET, host, scratch) == 1 || inet_pton(AF_INET6, host, scratch) == 1;
}

bool is_loopback_literal(const char* host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

Socket listen_tcp(const char* ip, int port, int backlog, int* bound_port, std::string* error) {
  if (error) error->clear();
  errno = 0;
  std::vector<NetAddress> addresses = lookup(ip, port, AI_NUMERICHOST | AI_PASSIVE);
  if (addresses.empty()) return kNoSocket;
  auto failed = [error](Socket s) {
    const int reason = errno;
    if (s >= 0) close(s);
    errno = reason;
    if (error) *error = std::strerror(reason);
    return kNoSocket;
  };
  const NetAddress& a = addresses.front();
  Socket s = socket(a.family, a.socktype | SOCK_CLOEXEC, a.protocol);
  if (s < 0) return failed(s);
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (bind(s, as_sockaddr(a), a.length) != 0 || listen(s, backlog) != 0) return failed(s);
  if (bound_port != nullptr) {
    sockaddr_storage local{};
    socklen_t len = sizeof(local);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) != 0) return failed(s);
    *bound_port = local.ss_family == AF_INET6
                      ? ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port)
                      : ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
  }
  return s;
}

Socket accept_client(Socket listener, int timeout_ms) {
  if (wait_readable(listener, timeout_ms) != 1) return kNoSocket;
  for (;;) {
    Socket s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0 && errno == EINTR) continue;
    return s < 0 ? kNoSocket : s;
  }
}

int wait_any(SocketWait* waits, size_t count, int timeout_ms) {
  std::vector<pollfd> entries(count);
  for (size_t i = 0; i < count; ++i) {
    short events = 0;
    if (waits[i].want_read) events |= POLLIN;
    if (waits[i].want_write) events |= POLLOUT;
    entries[i] = pollfd{waits[i].s, events, 0};
  }
  const int r = poll(entries.data(), static_cast<nfds_t>(count), timeout_ms < 0 ? -1 : timeout_ms);
  for (size_t i = 0; i < count; ++i) {
    const short got = r > 0 ? entries[i].revents : 0;
    // An error or a hang-up makes the next read or write report it.
    const bool failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    waits[i].readable = (got & POLLIN) != 0 || failed;
    waits[i].writable = (got & POLLOUT) != 0 || (failed && waits[i].want_write);
  }
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r;
}

}  // namespace platform
