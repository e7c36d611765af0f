// Windows Sockets 2 behind platform/net.h. Winsock is started once, by the
// first call that needs it, and stays up for the life of the process.
#include "platform/net.h"
#include "platform/system_error.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

// Per-socket keep-alive options of Windows 10 1709 and later, which not every
// SDK's headers name yet.
#ifndef TCP_KEEPIDLE
#define TCP_KEEPIDLE 3  // TCP_KEEPALIVE: seconds idle before the first probe
#endif
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif
#ifndef TCP_KEEPINTVL
#define TCP_KEEPINTVL 17
#endif

namespace platform {

static_assert(sizeof(SOCKET) == sizeof(Socket));
static_assert(sizeof(sockaddr_storage) <= sizeof(NetAddress::bytes));

namespace {

void start_winsock() {
  // A function-local static: one WSAStartup however many threads get here.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;  // a failed start shows up as the next call's error
}

SOCKET native(Socket s) { return static_cast<SOCKET>(s); }

const sockaddr* as_sockaddr(const NetAddress& address) {
  return reinterpret_cast<const sockaddr*>(address.bytes);
}

// A listen failure as errno and as text. The usual ones read as they do on
// POSIX systems, so a message about a busy port is the same everywhere (the
// C runtime's strerror knows none of the socket errors).
void report_listen_error(int wsa_error, std::string* error) {
  const struct {
    int wsa;
    int posix;
    const char* text;
  } known[] = {
      {WSAEADDRINUSE, EADDRINUSE, "Address already in use"},
      {WSAEACCES, EACCES, "Permission denied"},
      {WSAEADDRNOTAVAIL, EADDRNOTAVAIL, "Cannot assign requested address"},
      {WSAEAFNOSUPPORT, EAFNOSUPPORT, "Address family not supported by protocol"},
  };
  for (const auto& k : known) {
    if (k.wsa == wsa_error) {
      errno = k.posix;
      if (error) *error = k.text;
      return;
    }
  }
  errno = EINVAL;
  if (error) *error = system_error_text(wsa_error);
}

// Sockets this process shut down in both directions and has not closed yet.
// A local shutdown does not wake a WSAPoll already waiting on the socket (it
// does on POSIX systems, where the reader thread relies on it), so the wait
// below looks at this list between short polls.
std::mutex g_shut_lock;
std::vector<SOCKET> g_shut;

bool locally_shut_unlocked(SOCKET s) {
  for (SOCKET entry : g_shut)
    if (entry == s) return true;
  return false;
}

bool locally_shut(SOCKET s) {
  std::lock_guard<std::mutex> guard(g_shut_lock);
  return locally_shut_unlocked(s);
}

void forget_shut(SOCKET s) {
  std::lock_guard<std::mutex> guard(g_shut_lock);
  for (size_t i = 0; i < g_shut.size(); ++i) {
    if (g_shut[i] == s) {
      g_shut[i] = g_shut.back();
      g_shut.pop_back();
      return;
    }
  }
}

// How long one poll of a wait lasts at most: the delay between a shutdown by
// another thread and the waiting thread's wake-up.
constexpr int kPollSliceMs = 50;

int wait_for(Socket s, short events, int timeout_ms) {
  if (s == kNoSocket) return -1;
  const ULONGLONG deadline = timeout_ms < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    if (locally_shut(native(s))) return 1;  // the next read sees end of stream
    int slice = kPollSliceMs;
    if (timeout_ms >= 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline && timeout_ms > 0) return 0;
      const ULONGLONG left = deadline > now ? deadline - now : 0;
      if (left < static_cast<ULONGLONG>(slice)) slice = static_cast<int>(left);
    }
    WSAPOLLFD entry{native(s), events, 0};
    const int r = WSAPoll(&entry, 1, slice);
    if (r == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
    if (r > 0) {
      if (entry.revents & POLLNVAL) return -1;
      // POLLERR/POLLHUP count as ready: the next read, write or SO_ERROR reports it.
      return 1;
    }
    if (timeout_ms == 0) return 0;
  }
}

// A pending connect finished (either way) or not within `timeout_ms`: 1, 0
// or -1 like wait_for. A failed connect is reported in the exception set, not
// as writability, and WSAPoll before Windows 10 2004 reports it not at all,
// so this one wait is a select.
int wait_connected(Socket s, int timeout_ms) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(native(s), &writable);
  FD_SET(native(s), &failed);
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int r = select(0, nullptr, &writable, &failed, &limit);
  if (r == SOCKET_ERROR) return -1;
  return r > 0 ? 1 : 0;
}

// getaddrinfo into our own list; `flags` 0 for the pool, numeric-only for listeners.
std::vector<NetAddress> lookup(const char* host, int port, int flags, std::string* error = nullptr) {
  start_winsock();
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
    if (error) *error = system_error_text(status);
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

// A socket this process's children do not inherit.
SOCKET new_socket(int family, int type, int protocol) {
  start_winsock();
  return WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

std::vector<NetAddress> resolve(const char* host, int port, std::string* error) {
  std::vector<NetAddress> out = lookup(host, port, 0, error);
  if (out.empty() && error && error->empty()) *error = "no address";
  return out;
}

std::string describe(const ConnectFailure& failure, int wait_ms) {
  if (failure.timed_out) return "no answer within " + std::to_string(wait_ms / 1000) + " s";
  if (failure.error == WSAECONNREFUSED) return "connection refused";
  if (failure.error == 0) return "connection failed";
  std::string text = system_error_text(failure.error);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string numeric_host(const NetAddress& address) {
  start_winsock();
  char text[NI_MAXHOST];
  if (getnameinfo(as_sockaddr(address), static_cast<socklen_t>(address.length), text, sizeof(text), nullptr,
                  0, NI_NUMERICHOST) != 0)
    return {};
  return text;
}

ConnectResult connect_address(const NetAddress& address, const std::atomic<int32_t>& stop,
                              Socket* out, ConnectWait wait, ConnectFailure* why) {
  ConnectFailure unused;
  if (!why) why = &unused;
  *why = {};
  const SOCKET s = new_socket(address.family, address.socktype, address.protocol);
  if (s == INVALID_SOCKET) {
    why->error = WSAGetLastError();
    return ConnectResult::kFailed;
  }
  if (!set_blocking(s, false)) {
    why->error = WSAGetLastError();
    closesocket(s);
    return ConnectResult::kFailed;
  }
  if (connect(s, as_sockaddr(address), static_cast<int>(address.length)) == 0) {
    set_blocking(s, true);
    *out = s;
    return ConnectResult::kConnected;
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) {
    why->error = WSAGetLastError();
    closesocket(s);
    return ConnectResult::kFailed;
  }
  for (int step = 0; step < wait.steps; ++step) {
    // Relaxed is enough: the flag carries no data, and a stop seen one step
    // late only costs one more wait.
    if (stop.load(std::memory_order_relaxed) != 0) {
      closesocket(s);
      return ConnectResult::kStopped;
    }
    const int ready = wait_connected(s, wait.step_ms);
    if (ready == 0) {
      why->timed_out = step + 1 == wait.steps;
      continue;
    }
    if (ready < 0) {
      why->error = WSAGetLastError();
      break;
    }
    // Finished; SO_ERROR says how.
    int error = 0;
    int len = sizeof(error);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0)
      error = WSAGetLastError();
    set_blocking(s, true);
    if (error == 0) {
      *out = s;
      return ConnectResult::kConnected;
    }
    why->error = error;
    break;
  }
  closesocket(s);
  return ConnectResult::kFailed;
}

bool set_send_buffer(Socket s, int bytes) {
  return setsockopt(native(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

bool enable_keepalive(Socket s) {
  BOOL on = TRUE;
  if (setsockopt(native(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof(on)) != 0)
    return false;
  // The first probe after 60 s idle, then one every 10 s: for every Windows
  // through the control code, which leaves the probe count at the system's
  // (10 since Vista); 3 probes through the per-socket options where the
  // system has them.
  tcp_keepalive timing{1, 60000, 10000};
  DWORD returned = 0;
  WSAIoctl(native(s), SIO_KEEPALIVE_VALS, &timing, sizeof(timing), nullptr, 0, &returned, nullptr, nullptr);
  const struct {
    int name;
    DWORD value;
  } options[] = {{TCP_KEEPIDLE, 60}, {TCP_KEEPINTVL, 10}, {TCP_KEEPCNT, 3}};
  for (const auto& o : options)
    setsockopt(native(s), IPPROTO_TCP, o.name, reinterpret_cast<const char*>(&o.value), sizeof(o.value));
  return true;
}

bool set_blocking(Socket s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(native(s), FIONBIO, &non_blocking) == 0;
}

// Winsock raises no signal on a closed peer; a send or a receive takes an int.
long send_some(Socket s, const void* data, size_t size) {
  const int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  for (;;) {
    const int r = send(native(s), static_cast<const char*>(data), n, 0);
    if (r != SOCKET_ERROR) return r;
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    return error == WSAEWOULDBLOCK ? kWouldBlock : -1;
  }
}

long recv_some(Socket s, void* data, size_t size) {
  const int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  for (;;) {
    const int r = recv(native(s), static_cast<char*>(data), n, 0);
    if (r != SOCKET_ERROR) return r;
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    // After our own shutdown the stream has ended, as a POSIX read reports it.
    if (error == WSAESHUTDOWN) return 0;
    return error == WSAEWOULDBLOCK ? kWouldBlock : -1;
  }
}

int wait_readable(Socket s, int timeout_ms) { return wait_for(s, POLLRDNORM, timeout_ms); }

int wait_writable(Socket s, int timeout_ms) { return wait_for(s, POLLWRNORM, timeout_ms); }

void shutdown_both(Socket s) {
  if (s == kNoSocket) return;
  {
    std::lock_guard<std::mutex> guard(g_shut_lock);
    if (!locally_shut_unlocked(native(s))) g_shut.push_back(native(s));
  }
  shutdown(native(s), SD_BOTH);
}

// Winsock has no count of unacknowledged bytes.
long unsent_bytes(Socket) { return -1; }

void shutdown_write(Socket s) {
  if (s != kNoSocket) shutdown(native(s), SD_SEND);
}

void close_socket(Socket s) {
  if (s == kNoSocket) return;
  // Forgotten first: once closed, the handle value may name a new socket.
  forget_shut(native(s));
  closesocket(native(s));
}

bool is_ip_literal(const char* host) {
  start_winsock();
  unsigned char scratch[sizeof(in6_addr)];
  return inet_pton(AF_INET, host, scratch) == 1 || inet_pton(AF_INET6, host, scratch) == 1;
}

bool is_loopback_literal(const char* host) {
  start_winsock();
  in_addr v4{};
  if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// Windows has no SIGPIPE: a write to a closed peer fails with an error.
void ignore_sigpipe() {}

Socket listen_tcp(const char* ip, int port, int backlog, int* bound_port, std::string* error) {
  if (error) error->clear();
  errno = 0;
  std::vector<NetAddress> addresses = lookup(ip, port, AI_NUMERICHOST | AI_PASSIVE);
  if (addresses.empty()) return kNoSocket;
  auto failed = [error](SOCKET s) {
    const int reason = WSAGetLastError();
    if (s != INVALID_SOCKET) closesocket(s);
    report_listen_error(reason, error);
    return kNoSocket;
  };
  const NetAddress& a = addresses.front();
  const SOCKET s = new_socket(a.family, a.socktype, a.protocol);
  if (s == INVALID_SOCKET) return failed(s);
  // Not SO_REUSEADDR: on Windows that lets another program bind the same
  // port over ours. Exclusive use is what a listener wants here.
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof(on));
  if (bind(s, as_sockaddr(a), static_cast<int>(a.length)) != 0 || listen(s, backlog) != 0) return failed(s);
  if (bound_port != nullptr) {
    sockaddr_storage local{};
    int len = sizeof(local);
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
    const SOCKET s = accept(native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINTR) continue;
    if (s == INVALID_SOCKET) return kNoSocket;
    // An accepted socket inherits the listener's non-blocking mode on
    // Windows; callers expect a blocking one, as accept gives elsewhere.
    set_blocking(s, true);
    return s;
  }
}

int wait_any(SocketWait* waits, size_t count, int timeout_ms) {
  if (count == 0) {
    // WSAPoll refuses an empty set; poll() would just wait.
    Sleep(timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    return 0;
  }
  std::vector<WSAPOLLFD> entries(count);
  for (size_t i = 0; i < count; ++i) {
    short events = 0;
    if (waits[i].want_read) events |= POLLRDNORM;
    if (waits[i].want_write) events |= POLLWRNORM;
    entries[i] = WSAPOLLFD{native(waits[i].s), events, 0};
  }
  const int r = WSAPoll(entries.data(), static_cast<ULONG>(count), timeout_ms < 0 ? -1 : timeout_ms);
  for (size_t i = 0; i < count; ++i) {
    const short got = r > 0 ? entries[i].revents : 0;
    // An error or a hang-up makes the next read or write report it.
    const bool failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    waits[i].readable = (got & POLLRDNORM) != 0 || failed;
    waits[i].writable = (got & POLLWRNORM) != 0 || (failed && waits[i].want_write);
  }
  if (r == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
  return r;
}

}  // namespace platform
