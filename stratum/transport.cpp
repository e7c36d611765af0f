// Plain and TLS transport for the Stratum connection of each endpoint slot,
// each slot's state one Connection record in N (stratum/connection.h).
//
// Every connected socket is non-blocking: a read or write that cannot go on
// at once returns, and the waiting is done by poll() in steps of at most a
// second, between which the stop flag and the deadline are looked at. A pool
// that accepts TCP and then goes silent, or stops reading, can therefore
// never hold a thread.
//
// TLS sharing: the message reader reads a session while the session thread
// writes submissions to it, and OpenSSL forbids two threads inside one SSL at
// once. Each slot's SSL is therefore used only under that slot's mutex; on
// the non-blocking socket SSL_read/SSL_write return WANT_READ/WANT_WRITE at
// once instead of sleeping with the lock held, and the poll() happens outside
// the lock: an idle reader never keeps a writer out, and net_shutdown
// (shutdown(2) makes the socket readable at end of stream) still wakes the
// reader.
//
// Name lookups run on threads of their own (stratum/resolver.h), so a
// resolver that never answers holds a connect no longer than a silent
// address does, and a stop not even that long.
#include "stratum/transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/tls_roots.h"
#include "stratum/connection.h"
#include "stratum/network.h"
#include "stratum/resolver.h"

namespace stratum {

void SslFree::operator()(SSL* ssl) const { SSL_free(ssl); }

namespace {

constexpr int kSlots = kConnectionSlots;
constexpr size_t kMaxLine = kLineBufferSize - 1;

// The longest single wait. The stop flag and the deadline are looked at
// between waits; and for TLS, if the other thread's SSL call pulled a record
// into the session's own buffer, the socket shows nothing and only a retry
// under the lock finds it.
constexpr int kWaitStepMs = 1000;

// How long a name lookup may take: as long as one address may take to
// answer a connect.
constexpr int kLookupTimeoutMs = platform::ConnectWait{}.steps * platform::ConnectWait{}.step_ms;

bool valid_slot(int slot) { return slot >= 0 && slot < kSlots; }

void reset_read_ahead(Connection& c) {
  c.read_begin = 0;
  c.read_end = 0;
  c.first_count = 0;
}

// OpenSSL's socket BIO keeps a socket as an int on every system, and on
// Windows turns that int back into a SOCKET for each call. A SOCKET is a
// kernel handle, and 64-bit Windows keeps handles to 32 significant bits (so
// that 32-bit processes can share them), so the narrowing loses nothing; it
// is checked all the same. This is the one place a socket becomes an int.
bool attach_socket(SSL* ssl, platform::Socket s) {
  const int fd = static_cast<int>(s);
  return static_cast<platform::Socket>(fd) == s && SSL_set_fd(ssl, fd) == 1;
}

// The process's one TLS client context, made on first use with the settings
// it keeps for the life of the process.
bool ensure_ssl_ctx() {
  if (g_ssl_ctx != nullptr) return true;
  platform::ignore_sigpipe();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    std::fprintf(stderr, "tls: SSL_CTX_new failed\n");
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (g_tls_ca_path[0] != '\0') {
    if (SSL_CTX_load_verify_locations(ctx, g_tls_ca_path, nullptr) != 1) {
      std::fprintf(stderr, "tls: could not load CA bundle '%s'\n", g_tls_ca_path);
      SSL_CTX_set_default_verify_paths(ctx);
      platform::add_system_roots(SSL_CTX_get_cert_store(ctx));
    }
  } else {
    // The library's defaults (SSL_CERT_FILE, SSL_CERT_DIR) and, on Windows,
    // the system's root store, which those defaults do not reach.
    SSL_CTX_set_default_verify_paths(ctx);
    platform::add_system_roots(SSL_CTX_get_cert_store(ctx));
  }
  g_ssl_ctx = ctx;
  return true;
}

int fail_tls(Connection& c) {
  platform::close_socket(c.sock);
  c.sock = platform::kNoSocket;
  return 0;
}

bool retryable(int error, int sys_errno) {
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ||
         (error == SSL_ERROR_SYSCALL && sys_errno == EINTR);
}

// One SSL_read or SSL_write under the connection's lock, with its error
// classified before anyone else touches the session.
template <typename Call>
int locked_ssl_call(Connection& c, SSL* ssl, Call call, int* error, int* sys_errno) {
  std::lock_guard<std::mutex> guard(c.ssl_lock);
  ERR_clear_error();
  errno = 0;
  int r = call();
  *error = r > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
  *sys_errno = errno;
  return r;
}

// A wait that gives up at a deadline (none when `deadline_ms` < 0) and when
// the stop flag is set; the flag is looked at before every step.
class Waiter {
 public:
  Waiter(const std::atomic<int32_t>& stop, int64_t deadline_ms) : stop_(&stop), deadline_ms_(deadline_ms) {}

  // Waits up to one step for the socket to become readable (or writable).
  // kOk to try again (ready or not), or why to give up.
  NetEnd step(platform::Socket sock, bool for_write) const {
    if (stop_->load(std::memory_order_relaxed)) return NetEnd::kStopped;
    int wait_ms = kWaitStepMs;
    if (deadline_ms_ >= 0) {
      const int64_t left = deadline_ms_ - platform::steady_ms();
      if (left <= 0) return NetEnd::kTimedOut;
      if (left < wait_ms) wait_ms = static_cast<int>(left);
    }
    const int ready = for_write ? platform::wait_writable(sock, wait_ms) : platform::wait_readable(sock, wait_ms);
    return ready < 0 ? NetEnd::kClosed : NetEnd::kOk;
  }

 private:
  const std::atomic<int32_t>* stop_;
  int64_t deadline_ms_;
};

int64_t deadline_after(int timeout_ms) { return timeout_ms < 0 ? -1 : platform::steady_ms() + timeout_ms; }

// One write of part of [data, data+size): the byte count, platform::kWouldBlock
// when nothing could be sent now, or -1 on failure.
long write_some(Connection& c, const char* data, size_t size) {
  SSL* ssl = c.ssl.get();
  if (ssl == nullptr) return platform::send_some(c.sock, data, size);
  const int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  int error = 0;
  int sys_errno = 0;
  const int r = locked_ssl_call(c, ssl, [&] { return SSL_write(ssl, data, n); }, &error, &sys_errno);
  if (r > 0) return r;
  // A renegotiation may make a write wait for readability; a poll for
  // writability then returns at once and the next try finds out.
  return retryable(error, sys_errno) ? platform::kWouldBlock : -1;
}

// Refills the connection's read-ahead. kOk with bytes in it, or why not.
NetEnd fill_read_ahead(Connection& c, const Waiter& waiter) {
  c.read_begin = 0;
  c.read_end = 0;
  for (;;) {
    SSL* ssl = c.ssl.get();
    long n;
    bool want_write = false;
    if (ssl == nullptr) {
      n = platform::recv_some(c.sock, c.read_ahead, sizeof(c.read_ahead));
      if (n == 0 || n == -1) return NetEnd::kClosed;
      for (long i = 0; i < n && c.first_count < sizeof c.first_bytes; ++i)
        c.first_bytes[c.first_count++] = static_cast<unsigned char>(c.read_ahead[i]);
    } else {
      int error = 0;
      int sys_errno = 0;
      const int r = locked_ssl_call(
          c, ssl, [&] { return SSL_read(ssl, c.read_ahead, static_cast<int>(sizeof(c.read_ahead))); }, &error,
          &sys_errno);
      // close_notify, a reset and shutdown(2) all end the stream.
      if (r <= 0 && !retryable(error, sys_errno)) return NetEnd::kClosed;
      n = r > 0 ? r : platform::kWouldBlock;
      want_write = error == SSL_ERROR_WANT_WRITE;
    }
    if (n > 0) {
      c.read_end = static_cast<size_t>(n);
      return NetEnd::kOk;
    }
    const NetEnd waited = waiter.step(c.sock, want_write);
    if (waited != NetEnd::kOk) return waited;
  }
}

enum class Handshake { kDone, kFailed, kTimedOut, kStopped };

// The whole client handshake must be done within `timeout_ms`: a server that
// accepts TCP and then stays silent, or answers a byte now and then, is
// given up like one that does not answer at all.
Handshake run_tls_handshake(SSL* ssl, platform::Socket sock, const std::atomic<int32_t>& stop, int timeout_ms) {
  // Leftovers (a CA bundle that did not load) must not be reported as the
  // handshake's reason.
  ERR_clear_error();
  const Waiter waiter(stop, deadline_after(timeout_ms));
  for (;;) {
    const int r = SSL_connect(ssl);
    if (r == 1) return Handshake::kDone;
    const int error = SSL_get_error(ssl, r);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return Handshake::kFailed;
    switch (waiter.step(sock, error == SSL_ERROR_WANT_WRITE)) {
      case NetEnd::kOk:
        break;
      case NetEnd::kStopped:
        return Handshake::kStopped;
      case NetEnd::kTimedOut:
        return Handshake::kTimedOut;
      case NetEnd::kClosed:
        return Handshake::kFailed;
    }
  }
}

}  // namespace

namespace {

// Why a TLS handshake that OpenSSL gave up on failed, in words an operator
// can act on. `error` is the first queued error, `verify` the session's
// certificate verdict.
std::string tls_failure(unsigned long error, long verify) {
  if (verify != X509_V_OK) return std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify);
  if (ERR_GET_LIB(error) == ERR_LIB_SSL) {
    switch (ERR_GET_REASON(error)) {
      case SSL_R_WRONG_VERSION_NUMBER:
      case SSL_R_PACKET_LENGTH_TOO_LONG:
      case SSL_R_UNKNOWN_PROTOCOL:
      case SSL_R_HTTP_REQUEST:
      case SSL_R_HTTPS_PROXY_REQUEST:
        return "this server does not speak TLS (remove --tls)";
      case SSL_R_UNEXPECTED_EOF_WHILE_READING:
        return "the server closed the connection during the TLS handshake (if it does not speak TLS, remove --tls)";
      default:
        break;
    }
  }
  if (error == 0) return "the server closed the connection during the TLS handshake (if it does not speak TLS, remove --tls)";
  char reason[256];
  ERR_error_string_n(error, reason, sizeof(reason));
  return std::string("TLS handshake failed: ") + reason;
}

}  // namespace

bool net_peer_spoke_tls(int slot) {
  if (!valid_slot(slot) || N.conn[slot].ssl != nullptr) return false;
  const Connection& c = N.conn[slot];
  // A TLS record begins with its content type (alert 21 or handshake 22) and
  // the protocol's major version 3.
  return c.first_count >= 2 && (c.first_bytes[0] == 21 || c.first_bytes[0] == 22) && c.first_bytes[1] == 3;
}

bool net_received_anything(int slot) { return valid_slot(slot) && N.conn[slot].first_count > 0; }

namespace {

void set_reason(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

}  // namespace

int net_start_tls(int slot, const char* host, const std::atomic<int32_t>& stop, std::string* why) {
  if (!valid_slot(slot)) return 0;
  Connection& c = N.conn[slot];
  if (!ensure_ssl_ctx()) return fail_tls(c);
  // Owned until it is verified and handed to the connection; every other way out frees it.
  SslPtr ssl(SSL_new(g_ssl_ctx));
  if (!ssl || !attach_socket(ssl.get(), c.sock)) return fail_tls(c);

  // An address is checked against the certificate's IP entries and sent no
  // server name (SNI carries host names only); a name is sent and checked,
  // and "f*.example.com" style partial wildcards are refused.
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
  bool expected_set;
  if (platform::is_ip_literal(host)) {
    expected_set = X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
  } else {
    expected_set = SSL_set_tlsext_host_name(ssl.get(), host) == 1 &&
                   X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  }
  // Without the expected identity any certificate of the chain would pass.
  if (!expected_set) return fail_tls(c);

  // The reader and the writer later share the session (see the top of this
  // file), which needs SSL calls that never sleep; the handshake runs on the
  // non-blocking socket too, so a server that accepts TCP and then stays
  // silent cannot hold the miner: the wait is bounded by --handshake-timeout
  // and a stop request ends it.
  if (!platform::set_blocking(c.sock, false)) return fail_tls(c);
  const int timeout_s = g_timeouts.handshake_s;
  switch (run_tls_handshake(ssl.get(), c.sock, stop, timeout_s * 1000)) {
    case Handshake::kDone:
      break;
    case Handshake::kFailed: {
      const unsigned long error = ERR_get_error();
      char reason[256];
      ERR_error_string_n(error, reason, sizeof(reason));
      std::fprintf(stderr, "tls: handshake to %s failed: %s\n", host, reason);
      set_reason(why, tls_failure(error, SSL_get_verify_result(ssl.get())));
      return fail_tls(c);
    }
    case Handshake::kTimedOut:
      std::fprintf(stderr, "tls: handshake to %s failed: no answer within %d s\n", host, timeout_s);
      set_reason(why, "no TLS answer within " + std::to_string(timeout_s) +
                          " s (if this server does not speak TLS, remove --tls)");
      return fail_tls(c);
    case Handshake::kStopped:
      return fail_tls(c);
  }
  if (SSL_get_verify_result(ssl.get()) != X509_V_OK) {
    std::fprintf(stderr,
                 "tls: certificate verification FAILED for %s (refusing to mine over this "
                 "connection)\n",
                 host);
    set_reason(why, tls_failure(0, SSL_get_verify_result(ssl.get())));
    SSL_shutdown(ssl.get());
    return fail_tls(c);
  }
  std::fprintf(stderr, "tls: connection to %s verified OK (%s)\n", host, SSL_get_version(ssl.get()));
  c.ssl = std::move(ssl);
  return 1;
}

bool net_server_speaks_tls(const Endpoint& ep, const std::atomic<int32_t>& stop) {
  platform::ignore_sigpipe();
  // Its own context: the pool context's verification settings must not change.
  static SSL_CTX* const probe_ctx = [] {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx) SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    return ctx;
  }();
  if (!probe_ctx) return false;
  // A question on the side: a few seconds for each step is plenty.
  const platform::ConnectWait wait{6, 500};
  std::vector<platform::NetAddress> addresses;
  platform::Socket s = platform::kNoSocket;
  if (resolve_within(ep.host, ep.port, stop, wait.steps * wait.step_ms, &addresses) != LookupEnd::kResolved ||
      platform::connect_any(addresses, stop, &s, wait) != platform::ConnectResult::kConnected)
    return false;
  bool speaks = false;
  SslPtr ssl(SSL_new(probe_ctx));
  if (ssl && attach_socket(ssl.get(), s) && platform::set_blocking(s, false)) {
    if (!platform::is_ip_literal(ep.host)) SSL_set_tlsext_host_name(ssl.get(), ep.host);
    // A TLS server answers a ClientHello at once; 2 s is plenty.
    speaks = run_tls_handshake(ssl.get(), s, stop, 2000) == Handshake::kDone;
  }
  ERR_clear_error();
  platform::close_socket(s);
  return speaks;
}

std::string speaks_tls_reason(const std::string& label) {
  return "this server speaks TLS: add --tls (or write the server as stratum+ssl://" + label + ")";
}

int net_connect(int slot, const Endpoint& ep, const std::atomic<int32_t>& stop, std::string* why) {
  if (!valid_slot(slot)) return 0;
  Connection& c = N.conn[slot];
  reset_read_ahead(c);
  platform::Socket s = platform::kNoSocket;
  {
    std::string resolver_error;
    std::vector<platform::NetAddress> addresses;
    const LookupEnd looked_up = resolve_within(ep.host, ep.port, stop, kLookupTimeoutMs, &addresses, &resolver_error);
    if (looked_up == LookupEnd::kStopped) {
      set_reason(why, "stopped");
      return 0;
    }
    if (looked_up != LookupEnd::kResolved) {
      set_reason(why, "cannot resolve the name (" + resolver_error + ")");
      return 0;
    }
    const platform::ConnectWait wait;
    platform::ConnectFailure failure;
    const platform::ConnectResult r = platform::connect_any(addresses, stop, &s, wait, &failure);
    if (r == platform::ConnectResult::kStopped) {
      set_reason(why, "stopped");
      return 0;
    }
    if (r != platform::ConnectResult::kConnected) {
      set_reason(why, platform::describe(failure, wait.steps * wait.step_ms));
      return 0;
    }
  }
  platform::enable_keepalive(s);
  if (!platform::set_blocking(s, false)) {
    platform::close_socket(s);
    return 0;
  }
  c.sock = s;
  if (ep.tls == 0) return 1;
  return net_start_tls(slot, ep.host, stop, why);
}

NetEnd net_send_line(int slot, const char* text, const std::atomic<int32_t>& stop) {
  if (!valid_slot(slot)) return NetEnd::kClosed;
  Connection& c = N.conn[slot];
  const size_t length = std::strlen(text);
  size_t sent = 0;
  // The deadline moves with every byte that goes out: a slow pool is fine,
  // one that takes nothing at all for kWriteStallMs is not.
  Waiter waiter(stop, deadline_after(kWriteStallMs));
  while (sent < length) {
    const long n = write_some(c, text + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      waiter = Waiter(stop, deadline_after(kWriteStallMs));
      continue;
    }
    if (n != platform::kWouldBlock) return NetEnd::kClosed;
    const NetEnd waited = waiter.step(c.sock, true);
    if (waited != NetEnd::kOk) return waited;
  }
  return NetEnd::kOk;
}

int net_write(int slot, const char* text) { return net_send_line(slot, text) == NetEnd::kOk ? 1 : 0; }

LineRead net_read_line(int slot, char* buf, int timeout_ms, const std::atomic<int32_t>& stop) {
  LineRead out;
  if (!valid_slot(slot)) return out;
  const Waiter waiter(stop, deadline_after(timeout_ms));
  Connection& c = N.conn[slot];
  size_t stored = 0;
  for (;;) {
    if (c.read_begin == c.read_end) {
      const NetEnd filled = fill_read_ahead(c, waiter);
      if (filled != NetEnd::kOk) {
        out.end = filled;
        return out;
      }
    }
    const char* start = c.read_ahead + c.read_begin;
    const size_t available = c.read_end - c.read_begin;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const size_t chunk = lf != nullptr ? static_cast<size_t>(lf - start) : available;
    const size_t room = kMaxLine - stored;
    const size_t kept = chunk < room ? chunk : room;
    std::memcpy(buf + stored, start, kept);
    stored += kept;
    if (chunk > kept) out.over = 1;  // the rest of an overlong line is dropped
    c.read_begin += lf != nullptr ? chunk + 1 : chunk;
    if (lf != nullptr) {
      buf[stored] = '\0';
      out.len = static_cast<int>(stored);
      out.end = NetEnd::kOk;
      return out;
    }
  }
}

NetEnd net_read_bytes(int slot, char* buf, size_t count, int timeout_ms, const std::atomic<int32_t>& stop,
                      size_t* got) {
  size_t stored = 0;
  if (got != nullptr) *got = 0;
  if (!valid_slot(slot)) return NetEnd::kClosed;
  const Waiter waiter(stop, deadline_after(timeout_ms));
  Connection& c = N.conn[slot];
  while (stored < count) {
    if (c.read_begin == c.read_end) {
      const NetEnd filled = fill_read_ahead(c, waiter);
      if (filled != NetEnd::kOk) return filled;
    }
    const size_t available = c.read_end - c.read_begin;
    const size_t chunk = available < count - stored ? available : count - stored;
    std::memcpy(buf + stored, c.read_ahead + c.read_begin, chunk);
    stored += chunk;
    c.read_begin += chunk;
    if (got != nullptr) *got = stored;
  }
  return NetEnd::kOk;
}

int net_readline(int slot, char* buf, int32_t& over) {
  const LineRead r = net_read_line(slot, buf);
  over = r.over;
  return r.end == NetEnd::kOk ? r.len : -1;
}

void net_shutdown(int slot) {
  if (!valid_slot(slot)) return;
  platform::shutdown_both(N.conn[slot].sock);
}

void net_close(int slot) {
  if (!valid_slot(slot)) return;
  Connection& c = N.conn[slot];
  {
    std::lock_guard<std::mutex> guard(c.ssl_lock);
    if (c.ssl != nullptr) {
      // Best effort close_notify: the socket may already be shut down.
      SSL_shutdown(c.ssl.get());
      c.ssl.reset();
      ERR_clear_error();
    }
  }
  platform::close_socket(c.sock);
  c.sock = platform::kNoSocket;
  reset_read_ahead(c);
}

}  // namespace stratum
