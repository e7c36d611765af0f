// Plain and TLS transport for a Stratum connection: SocketConnection, the
// Connection (stratum/connection.h) over a socket of its own.
//
// Every connected socket is non-blocking: a read or write that cannot go on
// at once returns, and the waiting is done by poll() in steps of at most a
// second, between which the stop flag and the deadline are looked at. A pool
// that accepts TCP and then goes silent, or stops reading, can therefore
// never hold a thread.
//
// TLS sharing: the message reader reads a session while the session thread
// writes submissions to it, and OpenSSL forbids two threads inside one SSL at
// once. Each connection's SSL is therefore used only under its own mutex; on
// the non-blocking socket SSL_read/SSL_write return WANT_READ/WANT_WRITE at
// once instead of sleeping with the lock held, and the poll() happens outside
// the lock: an idle reader never keeps a writer out, and shutdown()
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

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/system_error.h"
#include "platform/tls_roots.h"
#include "stratum/network.h"
#include "stratum/resolver.h"
#include "stratum/socks5.h"
#include "stratum/tls_pin.h"

namespace stratum {

namespace {

// An SSL session owns its state through SSL_free.
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslFree>;

constexpr size_t kMaxLine = kLineBufferSize - 1;

// The longest single wait. The stop flag and the deadline are looked at
// between waits; and for TLS, if the other thread's SSL call pulled a record
// into the session's own buffer, the socket shows nothing and only a retry
// under the lock finds it.
constexpr int kWaitStepMs = 1000;

// The send buffer of a pool connection.
constexpr int kSendBufferBytes = 64 << 10;

// OpenSSL's socket BIO keeps a socket as an int on every system, and on
// Windows turns that int back into a SOCKET for each call. A SOCKET is a
// kernel handle, and 64-bit Windows keeps handles to 32 significant bits (so
// that 32-bit processes can share them), so the narrowing loses nothing; it
// is checked all the same. This is the one place a socket becomes an int.
bool attach_socket(SSL* ssl, platform::Socket s) {
  const int fd = static_cast<int>(s);
  return static_cast<platform::Socket>(fd) == s && SSL_set_fd(ssl, fd) == 1;
}

// Why a CA bundle did not load, from OpenSSL's error queue: the system's
// error when the file could not be opened (OpenSSL keeps the system's code),
// else what OpenSSL found wrong with its contents.
std::string ca_bundle_problem() {
  unsigned long last = 0;
  while (const unsigned long e = ERR_get_error()) {
    if (ERR_GET_LIB(e) == ERR_LIB_SYS) return platform::system_error_text(ERR_GET_REASON(e));
    last = e;
  }
  const char* reason = last != 0 ? ERR_reason_error_string(last) : nullptr;
  return std::string(reason != nullptr ? reason : "no certificate found") +
         " (a PEM file of CA certificates is expected)";
}

// The process's one TLS client context, made on first use with the settings
// it keeps for the life of the process. A CA bundle the user named is the
// only trust there is for it: when it cannot be loaded there is no context,
// rather than one that trusts what the user meant to exclude.
// *why gets the reason when it cannot be made.
bool ensure_ssl_ctx(std::string* why) {
  if (g_ssl_ctx != nullptr) return true;
  platform::ignore_sigpipe();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    std::fprintf(stderr, "tls: SSL_CTX_new failed\n");
    if (why) *why = "the TLS library could not make a context";
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (g_tls_ca_path[0] != '\0') {
    ERR_clear_error();
    if (SSL_CTX_load_verify_locations(ctx, g_tls_ca_path, nullptr) != 1) {
      if (why) *why = ca_bundle_problem();
      ERR_clear_error();
      SSL_CTX_free(ctx);
      return false;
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

bool retryable(int error, int sys_errno) {
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ||
         (error == SSL_ERROR_SYSCALL && sys_errno == EINTR);
}

// One SSL_read or SSL_write under the connection's lock, with its error
// classified before anyone else touches the session.
template <typename Call>
int locked_ssl_call(std::mutex& lock, SSL* ssl, Call call, int* error, int* sys_errno) {
  std::lock_guard<std::mutex> guard(lock);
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

bool net_load_tls_trust() {
  if (g_tls_ca_path[0] == '\0') return true;
  std::string problem;
  if (ensure_ssl_ctx(&problem)) return true;
  std::fprintf(stderr, "error: could not load CA bundle '%s' (--tls-ca): %s\n", g_tls_ca_path, problem.c_str());
  return false;
}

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



void set_reason(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// A connection over a socket of its own, plain or TLS.
class SocketConnection final : public Connection {
 public:
  // Takes over `sock`, a connected non-blocking socket, and `ssl`, a
  // verified session on it (null for a plain connection).
  SocketConnection(platform::Socket sock, SslPtr ssl) : sock_(sock), ssl_(std::move(ssl)) {}

  ~SocketConnection() override {
    {
      std::lock_guard<std::mutex> guard(ssl_lock_);
      if (ssl_ != nullptr) {
        // Best effort close_notify: the socket may already be shut down.
        SSL_shutdown(ssl_.get());
        ssl_.reset();
        ERR_clear_error();
      }
    }
    platform::close_socket(sock_);
  }

  NetEnd send_line(const char* text, const std::atomic<int32_t>& stop) override {
    const size_t length = std::strlen(text);
    size_t sent = 0;
    // The deadline moves with every byte that goes out: a slow pool is fine,
    // one that takes nothing at all for kWriteStallMs is not.
    Waiter waiter(stop, deadline_after(kWriteStallMs));
    // A line is sent whole or not at all: a stop that comes once part of it
    // is out lets the rest follow while the pool keeps taking it (a cut line
    // would reach the pool as garbage before the close). A stop before the
    // first byte sends nothing.
    static const std::atomic<int32_t> kNoStop{0};
    bool finishing = false;
    int64_t finish_by = 0;  // once finishing: when it ends whatever the pool takes
    // Whether bytes of the line may be out: a plain write that went through,
    // or any TLS write (one that must be retried may have sent records of it
    // already, and counts them only when it completes).
    bool begun = false;
    while (sent < length) {
      const long n = write_some(text + sent, length - sent);
      if (n > 0 || ssl_ != nullptr) begun = true;
      if (n > 0) {
        sent += static_cast<size_t>(n);
        waiter = finishing ? Waiter(kNoStop, std::min(finish_by, deadline_after(kFinishLineMs)))
                           : Waiter(stop, deadline_after(kWriteStallMs));
        continue;
      }
      if (n != platform::kWouldBlock) return NetEnd::kClosed;
      NetEnd waited = waiter.step(sock_, true);
      if (waited == NetEnd::kStopped && begun && !finishing) {
        finishing = true;
        finish_by = deadline_after(kFinishLineCapMs);
        waiter = Waiter(kNoStop, deadline_after(kFinishLineMs));
        waited = waiter.step(sock_, true);
      }
      if (finishing && waited == NetEnd::kTimedOut) return NetEnd::kStopped;
      if (waited != NetEnd::kOk) return waited;
    }
    return finishing ? NetEnd::kStopped : NetEnd::kOk;
  }

  LineRead read_line(char* buf, int timeout_ms, const std::atomic<int32_t>& stop) override {
    LineRead out;
    const Waiter waiter(stop, deadline_after(timeout_ms));
    size_t stored = 0;
    for (;;) {
      if (read_begin_ == read_end_) {
        const NetEnd filled = fill_read_ahead(waiter);
        if (filled != NetEnd::kOk) {
          out.end = filled;
          return out;
        }
      }
      const char* start = read_ahead_ + read_begin_;
      const size_t available = read_end_ - read_begin_;
      const char* lf = static_cast<const char*>(std::memchr(start, '\n', available));
      const size_t chunk = lf != nullptr ? static_cast<size_t>(lf - start) : available;
      const size_t room = kMaxLine - stored;
      const size_t kept = chunk < room ? chunk : room;
      std::memcpy(buf + stored, start, kept);
      stored += kept;
      if (chunk > kept) out.over = 1;  // the rest of an overlong line is dropped
      read_begin_ += lf != nullptr ? chunk + 1 : chunk;
      if (lf != nullptr) {
        buf[stored] = '\0';
        out.len = static_cast<int>(stored);
        out.end = NetEnd::kOk;
        return out;
      }
    }
  }

  NetEnd read_bytes(char* buf, size_t count, int timeout_ms, const std::atomic<int32_t>& stop,
                    size_t* got) override {
    const Waiter waiter(stop, deadline_after(timeout_ms));
    size_t stored = 0;
    if (got != nullptr) *got = 0;
    while (stored < count) {
      if (read_begin_ == read_end_) {
        const NetEnd filled = fill_read_ahead(waiter);
        if (filled != NetEnd::kOk) return filled;
      }
      const size_t available = read_end_ - read_begin_;
      const size_t chunk = available < count - stored ? available : count - stored;
      std::memcpy(buf + stored, read_ahead_ + read_begin_, chunk);
      stored += chunk;
      read_begin_ += chunk;
      if (got != nullptr) *got = stored;
    }
    return NetEnd::kOk;
  }

  NetEnd wait_readable(int timeout_ms, const std::atomic<int32_t>& stop) override {
    const int64_t deadline_ms = deadline_after(timeout_ms);
    for (;;) {
      if (read_begin_ != read_end_) return NetEnd::kOk;
      if (ssl_ != nullptr) {
        // The socket may show records that hold no data (a TLS 1.3 session
        // ticket) and the session may hold data the socket no longer shows:
        // only a read tells. What it gets stays read ahead.
        bool want_write = false;
        if (read_some(&want_write) != platform::kWouldBlock) return NetEnd::kOk;
      }
      if (stop.load(std::memory_order_relaxed)) return NetEnd::kStopped;
      int wait_ms = kWaitStepMs;
      if (deadline_ms >= 0) {
        const int64_t left = deadline_ms - platform::steady_ms();
        if (left <= 0) return NetEnd::kTimedOut;
        if (left < wait_ms) wait_ms = static_cast<int>(left);
      }
      const int ready = platform::wait_readable(sock_, wait_ms);
      if (ready < 0) return NetEnd::kClosed;
      if (ready > 0 && ssl_ == nullptr) return NetEnd::kOk;
    }
  }

  void close_write() override {
    {
      std::lock_guard<std::mutex> guard(ssl_lock_);
      if (ssl_ != nullptr) {
        SSL_shutdown(ssl_.get());  // the close_notify; its answer is the reader's
        ERR_clear_error();
      }
    }
    platform::shutdown_write(sock_);
  }

  long unsent() const override { return platform::unsent_bytes(sock_); }

  void shutdown() override { platform::shutdown_both(sock_); }

  bool peer_spoke_tls() const override {
    // A TLS record begins with its content type (alert 21 or handshake 22)
    // and the protocol's major version 3.
    return ssl_ == nullptr && first_count_ >= 2 && (first_bytes_[0] == 21 || first_bytes_[0] == 22) &&
           first_bytes_[1] == 3;
  }

  bool received_anything() const override { return first_count_ > 0; }

 private:
  // One write of part of [data, data+size): the byte count,
  // platform::kWouldBlock when nothing could be sent now, or -1 on failure.
  long write_some(const char* data, size_t size) {
    SSL* ssl = ssl_.get();
    if (ssl == nullptr) return platform::send_some(sock_, data, size);
    const int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    int error = 0;
    int sys_errno = 0;
    const int r = locked_ssl_call(ssl_lock_, ssl, [&] { return SSL_write(ssl, data, n); }, &error, &sys_errno);
    if (r > 0) return r;
    // A renegotiation may make a write wait for readability; a poll for
    // writability then returns at once and the next try finds out.
    return retryable(error, sys_errno) ? platform::kWouldBlock : -1;
  }

  // One read into the empty read-ahead: the byte count (kept there), 0 or
  // -1 when the stream ended or failed, platform::kWouldBlock when nothing
  // came now (*want_write: a TLS session that must write first).
  long read_some(bool* want_write) {
    read_begin_ = 0;
    read_end_ = 0;
    SSL* ssl = ssl_.get();
    long n;
    if (ssl == nullptr) {
      n = platform::recv_some(sock_, read_ahead_, sizeof(read_ahead_));
      for (long i = 0; i < n && first_count_ < sizeof first_bytes_; ++i)
        first_bytes_[first_count_++] = static_cast<unsigned char>(read_ahead_[i]);
    } else {
      int error = 0;
      int sys_errno = 0;
      const int r = locked_ssl_call(
          ssl_lock_, ssl, [&] { return SSL_read(ssl, read_ahead_, static_cast<int>(sizeof(read_ahead_))); },
          &error, &sys_errno);
      // close_notify, a reset and shutdown(2) all end the stream.
      n = r > 0 ? r : retryable(error, sys_errno) ? platform::kWouldBlock : -1;
      *want_write = error == SSL_ERROR_WANT_WRITE;
    }
    if (n > 0) read_end_ = static_cast<size_t>(n);
    return n;
  }

  // Refills the read-ahead. kOk with bytes in it, or why not.
  NetEnd fill_read_ahead(const Waiter& waiter) {
    for (;;) {
      bool want_write = false;
      const long n = read_some(&want_write);
      if (n > 0) return NetEnd::kOk;
      if (n != platform::kWouldBlock) return NetEnd::kClosed;
      const NetEnd waited = waiter.step(sock_, want_write);
      if (waited != NetEnd::kOk) return waited;
    }
  }

  // The connected, non-blocking socket, closed on destruction.
  const platform::Socket sock_;

  // The TLS session, null for a plain connection; set only once the
  // server's certificate and name were verified. Every SSL call on it is
  // made under ssl_lock_.
  SslPtr ssl_;
  std::mutex ssl_lock_;

  // Bytes received but not yet handed out as a line. Only the current reader
  // touches them (the handshake on the connecting thread, then the message
  // reader, which starts after the handshake's last read).
  char read_ahead_[16 * 1024];  // one maximal TLS record
  size_t read_begin_ = 0;
  size_t read_end_ = 0;

  // The first bytes a plain connection received, to recognise a TLS server
  // that a plain client is talking to. Same owner as the read-ahead.
  unsigned char first_bytes_[8];
  size_t first_count_ = 0;
};

}  // namespace

std::unique_ptr<Connection> net_adopt_plain(platform::Socket sock) {
  return std::make_unique<SocketConnection>(sock, nullptr);
}

std::unique_ptr<Connection> net_start_tls(platform::Socket sock, const char* host,
                                          const std::atomic<int32_t>& stop, std::string* why, int pin_slot) {
  // Closes the socket on every way out that does not hand it to a connection.
  struct Owned {
    platform::Socket s;
    ~Owned() { platform::close_socket(s); }
    platform::Socket release() { return std::exchange(s, platform::kNoSocket); }
  } owned{sock};
  std::string problem;
  if (!ensure_ssl_ctx(&problem)) {
    if (g_tls_ca_path[0] != '\0') {
      std::fprintf(stderr, "tls: could not load CA bundle '%s': %s\n", g_tls_ca_path, problem.c_str());
      problem = "could not load CA bundle '" + std::string(g_tls_ca_path) + "': " + problem;
    }
    set_reason(why, problem);
    return nullptr;
  }
  // Owned until it is verified and handed to the connection; every other way out frees it.
  SslPtr ssl(SSL_new(g_ssl_ctx));
  if (!ssl || !attach_socket(ssl.get(), sock)) return nullptr;

  // With pins and no CA bundle the chain and the name are left unchecked
  // (the pool's certificate is typically self-signed); its key is checked
  // against the pins and its dates once the handshake is done. Otherwise an
  // address is checked against the certificate's IP entries and sent no
  // server name (SNI carries host names only); a name is sent and checked,
  // and "f*.example.com" style partial wildcards are refused.
  static const PinList kNoPins;
  const PinList& pins = pin_slot >= 0 && pin_slot < 2 ? g_tls_pins[pin_slot] : kNoPins;
  const bool pinned_only = !pins.empty() && g_tls_ca_path[0] == '\0';
  if (pinned_only) SSL_set_verify(ssl.get(), SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
  bool expected_set;
  if (pinned_only) {
    expected_set = platform::is_ip_literal(host) || SSL_set_tlsext_host_name(ssl.get(), host) == 1;
  } else if (platform::is_ip_literal(host)) {
    expected_set = X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
  } else {
    expected_set = SSL_set_tlsext_host_name(ssl.get(), host) == 1 &&
                   X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  }
  // Without the expected identity any certificate of the chain would pass.
  if (!expected_set) return nullptr;

  // The reader and the writer later share the session (see the top of this
  // file), which needs SSL calls that never sleep; the handshake runs on the
  // non-blocking socket too, so a server that accepts TCP and then stays
  // silent cannot hold the miner: the wait is bounded by --handshake-timeout
  // and a stop request ends it.
  if (!platform::set_blocking(sock, false)) return nullptr;
  const int timeout_s = g_timeouts.handshake_s;
  switch (run_tls_handshake(ssl.get(), sock, stop, timeout_s * 1000)) {
    case Handshake::kDone:
      break;
    case Handshake::kFailed: {
      const unsigned long error = ERR_get_error();
      char reason[256];
      ERR_error_string_n(error, reason, sizeof(reason));
      std::fprintf(stderr, "tls: handshake to %s failed: %s\n", host, reason);
      set_reason(why, tls_failure(error, SSL_get_verify_result(ssl.get())));
      return nullptr;
    }
    case Handshake::kTimedOut:
      std::fprintf(stderr, "tls: handshake to %s failed: no answer within %d s\n", host, timeout_s);
      set_reason(why, "no TLS answer within " + std::to_string(timeout_s) +
                          " s (if this server does not speak TLS, remove --tls)");
      return nullptr;
    case Handshake::kStopped:
      return nullptr;
  }
  if (!pinned_only && SSL_get_verify_result(ssl.get()) != X509_V_OK) {
    std::fprintf(stderr,
                 "tls: certificate verification FAILED for %s (refusing to mine over this "
                 "connection)\n",
                 host);
    set_reason(why, tls_failure(0, SSL_get_verify_result(ssl.get())));
    SSL_shutdown(ssl.get());
    return nullptr;
  }
  if (!pins.empty()) {
    X509* leaf = SSL_get0_peer_certificate(ssl.get());
    std::string refusal = leaf ? check_pins(leaf, pins) : "the server sent no certificate";
    if (refusal.empty() && pinned_only) within_validity(leaf, &refusal);
    if (!refusal.empty()) {
      std::fprintf(stderr, "tls: refusing %s: %s\n", host, refusal.c_str());
      set_reason(why, refusal);
      SSL_shutdown(ssl.get());
      return nullptr;
    }
  }
  std::fprintf(stderr, "tls: connection to %s verified OK (%s)%s\n", host, SSL_get_version(ssl.get()),
               pins.empty() ? "" : pinned_only ? " by its pinned key; chain and name not checked" : ", key pinned");
  return std::make_unique<SocketConnection>(owned.release(), std::move(ssl));
}

namespace {

// A connected (blocking) socket to `ep`, or to the proxy with the tunnel to
// `ep` open through it: the name lookup of the server, or of the proxy,
// waits as long as one address may take to answer. False with the reason
// in *why (prefixed with the proxy for a failure on the way through it) and
// nothing left open.
bool open_stream(const Endpoint& ep, const std::atomic<int32_t>& stop, platform::ConnectWait wait,
                 platform::Socket* out, std::string* why) {
  const bool proxied = proxy_enabled();
  if (!g_proxy.unusable.empty()) {
    set_reason(why, "the proxy setting cannot be used (" + g_proxy.unusable + "); not connecting without it");
    return false;
  }
  const char* host = proxied ? g_proxy.host.c_str() : ep.host;
  const int port = proxied ? g_proxy.port : ep.port;
  const std::string via = proxied ? proxy_label(g_proxy) + ": " : "";
  std::string resolver_error;
  std::vector<platform::NetAddress> addresses;
  const LookupEnd looked_up =
      resolve_within(host, port, stop, wait.steps * wait.step_ms, &addresses, &resolver_error);
  if (looked_up == LookupEnd::kStopped) {
    set_reason(why, "stopped");
    return false;
  }
  if (looked_up != LookupEnd::kResolved) {
    set_reason(why, via + "cannot resolve the name (" + resolver_error + ")");
    return false;
  }
  platform::ConnectFailure failure;
  const platform::ConnectResult r = platform::connect_any(addresses, stop, out, wait, &failure);
  if (r == platform::ConnectResult::kStopped) {
    set_reason(why, "stopped");
    return false;
  }
  if (r != platform::ConnectResult::kConnected) {
    set_reason(why, via + platform::describe(failure, wait.steps * wait.step_ms));
    return false;
  }
  if (!proxied) return true;
  // The proxy's part of the exchange is bound by the handshake timeout.
  std::string tunnel_error;
  const int64_t deadline = platform::steady_ms() + int64_t{g_timeouts.handshake_s} * 1000;
  if (socks5_open_tunnel(*out, g_proxy, ep.host, ep.port, stop, deadline, &tunnel_error) &&
      platform::set_blocking(*out, true))
    return true;
  platform::close_socket(*out);
  *out = platform::kNoSocket;
  set_reason(why, tunnel_error == "stopped" ? tunnel_error : via + tunnel_error);
  return false;
}

// A TLS handshake on a connection of its own that is closed straight after,
// with no certificate checked and nothing but the handshake sent; the
// server's leaf certificate into *leaf when asked for.
bool unverified_handshake(const Endpoint& ep, const std::atomic<int32_t>& stop, platform::ConnectWait wait,
                          int handshake_ms, X509** leaf, std::string* why) {
  platform::ignore_sigpipe();
  // Its own context: the pool context's verification settings must not change.
  static SSL_CTX* const probe_ctx = [] {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx) SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    return ctx;
  }();
  if (!probe_ctx) return false;
  platform::Socket s = platform::kNoSocket;
  if (!open_stream(ep, stop, wait, &s, why)) return false;
  bool done = false;
  SslPtr ssl(SSL_new(probe_ctx));
  if (ssl && attach_socket(ssl.get(), s) && platform::set_blocking(s, false)) {
    if (!platform::is_ip_literal(ep.host)) SSL_set_tlsext_host_name(ssl.get(), ep.host);
    done = run_tls_handshake(ssl.get(), s, stop, handshake_ms) == Handshake::kDone;
    if (!done)
      set_reason(why, "no TLS handshake (not a TLS server, or no answer within " +
                          std::to_string(handshake_ms / 1000) + " s)");
    if (done && leaf) {
      *leaf = SSL_get1_peer_certificate(ssl.get());
      if (*leaf == nullptr) {
        set_reason(why, "the server sent no certificate");
        done = false;
      }
    }
  }
  ERR_clear_error();
  platform::close_socket(s);
  return done;
}

}  // namespace

bool net_server_speaks_tls(const Endpoint& ep, const std::atomic<int32_t>& stop) {
  // A question on the side: a few seconds for each step is plenty, and a
  // TLS server answers a ClientHello at once.
  return unverified_handshake(ep, stop, platform::ConnectWait{6, 500}, 2000, nullptr, nullptr);
}

X509* net_fetch_certificate(const Endpoint& ep, const std::atomic<int32_t>& stop, std::string* why) {
  X509* leaf = nullptr;
  if (!unverified_handshake(ep, stop, platform::ConnectWait{}, g_timeouts.handshake_s * 1000, &leaf, why))
    return nullptr;
  return leaf;
}

std::string speaks_tls_reason(const std::string& label) {
  return "this server speaks TLS: add --tls (or write the server as stratum+ssl://" + label + ")";
}

std::unique_ptr<Connection> net_connect(const Endpoint& ep, const std::atomic<int32_t>& stop, std::string* why) {
  platform::Socket s = platform::kNoSocket;
  if (!open_stream(ep, stop, platform::ConnectWait{}, &s, why)) return nullptr;
  platform::enable_keepalive(s);
  // Submits are a few hundred bytes each: a small send buffer holds a few
  // hundred of them, so a pool that falls behind makes the miner drop (and
  // count) shares in its own queue rather than leave megabytes in the
  // system's, which a close would throw away part-sent.
  platform::set_send_buffer(s, kSendBufferBytes);
  if (!platform::set_blocking(s, false)) {
    platform::close_socket(s);
    return nullptr;
  }
  if (ep.tls == 0) return net_adopt_plain(s);
  return net_start_tls(s, ep.host, stop, why, ep.pins);
}

void wait_until_taken(const Connection& conn, int stall_ms, int cap_ms) {
  const int64_t give_up = platform::steady_ms() + cap_ms;
  int64_t last_progress = platform::steady_ms();
  long left = conn.unsent();
  while (left > 0) {
    const int64_t now = platform::steady_ms();
    if (now >= give_up || now - last_progress >= stall_ms) return;
    platform::sleep_ms(20);
    const long still = conn.unsent();
    if (still < left) last_progress = platform::steady_ms();
    left = still;
  }
}

int net_write(Connection& conn, const char* text) { return conn.send_line(text) == NetEnd::kOk ? 1 : 0; }

int net_readline(Connection& conn, char* buf, int32_t& over) {
  const LineRead r = conn.read_line(buf);
  over = r.over;
  return r.end == NetEnd::kOk ? r.len : -1;
}

}  // namespace stratum
