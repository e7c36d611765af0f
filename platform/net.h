// Stream sockets for the pool connection: name resolution, a connect whose
// wait can be abandoned by a stop request, keep-alive, plain send/receive,
// readiness waits and shutdown. Only this header's implementation touches the
// socket API; everything above it sees a Socket as an opaque handle: an int
// descriptor on POSIX systems, a SOCKET (pointer-sized) on Windows, never
// narrowed to int.
//
// Thread use: every function may be called from any thread. A socket may be
// read by one thread while another writes to it or shuts it down.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
using Socket = uintptr_t;  // a Winsock SOCKET
inline constexpr Socket kNoSocket = ~uintptr_t{0};  // INVALID_SOCKET
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
#endif

// One address the resolver returned, kept in opaque storage so callers need
// no socket headers. `family`, `socktype` and `protocol` are passed to the
// socket call unchanged.
struct NetAddress {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  uint32_t length = 0;                  // bytes of `bytes` in use
  alignas(8) unsigned char bytes[128]{};  // a sockaddr of any family
};

// Resolves `host` and the decimal `port` to stream addresses of any family,
// in the order the resolver gives them. Empty on a resolution error, whose
// text (the resolver's own) goes to *error when given.
std::vector<NetAddress> resolve(const char* host, int port, std::string* error = nullptr);

// The numeric form of an address ("127.0.0.1", "::1"), for messages and tests.
std::string numeric_host(const NetAddress& address);

enum class ConnectResult { kConnected, kFailed, kStopped };

// Why the last address tried did not connect: the socket error, or a wait
// that ran out.
struct ConnectFailure {
  int error = 0;
  bool timed_out = false;
};

// "connection refused", "no answer within 10 s", ... for messages.
std::string describe(const ConnectFailure& failure, int wait_ms);

// How long one address may take to answer: `steps` readiness waits of
// `step_ms` each, the stop flag checked before every one. The pool connection
// uses the defaults (at most 10 s per address, a stop noticed within 0.5 s).
struct ConnectWait {
  int steps = 20;
  int step_ms = 500;
};

// Connects a new socket to one address. On kConnected `*out` holds a blocking
// socket; on kFailed or kStopped nothing stays open. A nonzero `stop` seen
// before any wait abandons the attempt at once.
ConnectResult connect_address(const NetAddress& address, const std::atomic<int32_t>& stop,
                              Socket* out, ConnectWait wait = {}, ConnectFailure* why = nullptr);

// Tries the addresses in order and takes the first that connects. kStopped as
// soon as a stop request is seen; kFailed when no address is left.
ConnectResult connect_any(const std::vector<NetAddress>& addresses,
                          const std::atomic<int32_t>& stop, Socket* out,
                          ConnectWait wait = {}, ConnectFailure* why = nullptr);

// Turns TCP keep-alive on with a first probe after 60 s idle and 3 probes
// 10 s apart, so a pool that vanished without a FIN is noticed in about 90 s
// (the connection has no read timeout otherwise). False when keep-alive
// itself cannot be enabled; the timing is best effort.
bool enable_keepalive(Socket s);
// Sets the socket's send buffer to `bytes` (the system may round it). False
// when the system refused.
bool set_send_buffer(Socket s, int bytes);

// Switches a socket between blocking and non-blocking mode.
bool set_blocking(Socket s, bool blocking);

// One send (without SIGPIPE on a closed peer) or one receive; an interrupted
// call is repeated. Return the byte count, 0 for a receive at end of stream,
// kWouldBlock when a non-blocking socket has no room or no data now, or -1 on
// failure.
inline constexpr long kWouldBlock = -2;
long send_some(Socket s, const void* data, size_t size);
long recv_some(Socket s, void* data, size_t size);

// Waits until the socket is readable (data, end of stream or an error) or
// writable (or failed). `timeout_ms` < 0 waits without limit. 1 when ready,
// 0 on timeout or interruption by a signal, -1 when the wait itself failed.
int wait_readable(Socket s, int timeout_ms);
int wait_writable(Socket s, int timeout_ms);

// Shuts both directions down; a thread blocked reading or waiting for
// readability on `s` wakes up and sees end of stream. No-op for kNoSocket.
void shutdown_both(Socket s);
// Shuts the sending direction down: the peer sees end of stream after what
// was sent, and what it still sends can be read. No-op for kNoSocket.
void shutdown_write(Socket s);
// Bytes written to `s` that the peer has not acknowledged yet, or -1 where
// the system does not say.
long unsent_bytes(Socket s);
void close_socket(Socket s);

// True when `host` is an IPv4 or IPv6 address literal rather than a name.
bool is_ip_literal(const char* host);

// True when `host` is a loopback address literal: 127.0.0.0/8, ::1, or an
// IPv4-mapped IPv6 form of 127.0.0.0/8.
bool is_loopback_literal(const char* host);

// Ignores SIGPIPE for the whole process (once; later calls do nothing). TLS
// writes go through the library's own socket writes, which cannot ask for
// "no signal" per call the way send_some does.
void ignore_sigpipe();

// A listening socket on the numeric address `ip` ("127.0.0.1", "::1"); port 0
// picks a free one, reported through `bound_port`. kNoSocket on failure, with
// errno saying why and, when `error` is given, the reason as text: the same
// text on every system for the usual failures ("Address already in use",
// "Permission denied", "Cannot assign requested address"), empty when `ip`
// is no numeric address.
Socket listen_tcp(const char* ip, int port, int backlog, int* bound_port, std::string* error = nullptr);

// Accepts one connection, waiting at most `timeout_ms`. kNoSocket on timeout
// or failure.
Socket accept_client(Socket listener, int timeout_ms);

// One socket of a wait_any call: what to wait for, and what was found.
struct SocketWait {
  Socket s = kNoSocket;
  bool want_read = false;
  bool want_write = false;
  bool readable = false;  // data, end of stream, an error or a hang-up
  bool writable = false;  // room to write, or an error
};

// Waits until one of `count` sockets is ready as asked, or `timeout_ms`
// passes (< 0: no limit). Sets the result fields of every entry. The number
// of ready entries, 0 on timeout or interruption by a signal, -1 when the
// wait itself failed.
int wait_any(SocketWait* waits, size_t count, int timeout_ms);

}  // namespace platform
