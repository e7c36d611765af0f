// Transport: connecting a slot (resolver order, stop during the wait), the
// line reader's limits, whole-line writes, waking a blocked reader, and the
// TLS policy (chain, host name, IP address, no SNI for an address, partial
// wildcards refused, no plaintext on a failed TLS endpoint) plus one session
// shared by a reader and a writer thread.
//
// Every peer is an in-process server thread on 127.0.0.1 (or ::1) whose
// steps all end by a deadline, so a client blocked on a read is released when
// the server closes. Certificates are made per run with the openssl CLI in a
// temporary directory.
#include "stratum/transport.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "stratum/network.h"
#include "tests/unit/stratum/scripted_connection.h"

namespace stratum {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

struct Deadline {
  Clock::time_point at;
  explicit Deadline(std::chrono::milliseconds in) : at(Clock::now() + in) {}
  int remaining_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }
  bool passed() const { return Clock::now() >= at; }
};

// ---------------------------------------------------------------------------
// Certificates, made once per process.

struct Certs {
  std::filesystem::path dir;
  bool owned = false;  // made by this process, removed at its end
  bool ok = false;
  std::string problem;
  std::string path(const char* name) const { return (dir / name).string(); }
  ~Certs() {
    std::error_code ignored;
    if (owned) std::filesystem::remove_all(dir, ignored);
  }
};

const char kCertScript[] = R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key"; }
key ca
openssl req -x509 -new -key ca.key -out ca.pem -days 2 -subj "/CN=Vorn Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
leaf() {
  key "$1"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=vorn-test-$1"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -out "$1.pem" -extfile "$1.ext"
}
leaf name 'DNS:localhost'
leaf ip 'IP:127.0.0.1'
leaf wrong 'DNS:wrong.example'
leaf wildcard 'DNS:*.vorn.test'
leaf partial 'DNS:p*.vorn.test'
key self
openssl req -x509 -new -key self.key -out self.pem -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost"
)";

const Certs& certs() {
  static Certs c = [] {
    Certs made;
    // Where no shell runs the script (a Windows build under Wine), the test
    // command makes the certificates with it beforehand.
    if (const char* given = std::getenv("VORN_TEST_CERTS"); given != nullptr && *given != '\0') {
      made.dir = given;
      made.ok = std::filesystem::exists(made.dir / "ca.pem");
      if (!made.ok) made.problem = "VORN_TEST_CERTS has no ca.pem";
      return made;
    }
    // A directory of our own: the first name not taken yet.
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    auto seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    for (unsigned i = 0; i < 100 && made.dir.empty(); ++i) {
      auto candidate = base / ("vorn-tls-" + std::to_string(seed + i));
      if (std::filesystem::create_directory(candidate, error)) {
        made.dir = candidate;
        made.owned = true;
      }
    }
    if (made.dir.empty()) {
      made.problem = "no temporary directory for the test certificates";
      return made;
    }
    std::ofstream(made.dir / "make.sh") << kCertScript;
    std::string command = "cd '" + made.dir.string() + "' && sh make.sh > make.log 2>&1";
    if (std::system(command.c_str()) != 0) {
      made.problem = "openssl CLI could not make the test certificates (see " +
                     made.path("make.log") + ")";
      return made;
    }
    made.ok = true;
    return made;
  }();
  return c;
}

// The main process trusts only the test CA. The context keeps the bundle it
// was made with, so this must run before the first TLS connection.
void use_test_ca() {
  std::snprintf(g_tls_ca_path, sizeof(g_tls_ca_path), "%s", certs().path("ca.pem").c_str());
}

#define REQUIRE_CERTS()                                     \
  do {                                                      \
    if (!certs().ok) GTEST_SKIP() << certs().problem;       \
    use_test_ca();                                          \
  } while (0)

// ---------------------------------------------------------------------------
// Server side.

// An SSL call on a non-blocking socket, driven until done or the deadline.
template <typename Call>
int ssl_io(SSL* ssl, platform::Socket s, const Deadline& d, Call call) {
  for (;;) {
    int r = call();
    if (r > 0) return r;
    int e = SSL_get_error(ssl, r);
    int ready;
    if (e == SSL_ERROR_WANT_READ)
      ready = platform::wait_readable(s, d.remaining_ms());
    else if (e == SSL_ERROR_WANT_WRITE)
      ready = platform::wait_writable(s, d.remaining_ms());
    else
      return r == 0 ? 0 : -1;
    if (ready < 0 || (ready == 0 && d.passed())) return -1;
  }
}

// One accepted connection as the server script sees it; plain or TLS.
class ServerConn {
 public:
  ServerConn(platform::Socket s, SSL* ssl, const Deadline& d) : s_(s), ssl_(ssl), d_(d) {}

  bool send(std::string_view data) {
    size_t sent = 0;
    while (sent < data.size()) {
      long n;
      if (ssl_ != nullptr) {
        int len = static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 20));
        n = ssl_io(ssl_, s_, d_, [&] { return SSL_write(ssl_, data.data() + sent, len); });
      } else {
        if (platform::wait_writable(s_, d_.remaining_ms()) != 1) return false;
        n = platform::send_some(s_, data.data() + sent, data.size() - sent);
      }
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Bytes > 0, 0 at end of stream, -1 on failure or at the deadline.
  long recv(char* buf, size_t size) {
    if (ssl_ != nullptr)
      return ssl_io(ssl_, s_, d_, [&] { return SSL_read(ssl_, buf, static_cast<int>(size)); });
    if (platform::wait_readable(s_, d_.remaining_ms()) != 1) return -1;
    return platform::recv_some(s_, buf, size);
  }

  // One line without its LF; false at end of stream or at the deadline.
  bool read_line(std::string* line) {
    for (;;) {
      size_t lf = pending_.find('\n');
      if (lf != std::string::npos) {
        *line = pending_.substr(0, lf);
        pending_.erase(0, lf + 1);
        return true;
      }
      char buf[4096];
      long n = recv(buf, sizeof(buf));
      if (n <= 0) return false;
      received_.append(buf, static_cast<size_t>(n));
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  // Everything until the client closes (or the deadline).
  void drain() {
    char buf[4096];
    long n;
    while ((n = recv(buf, sizeof(buf))) > 0) received_.append(buf, static_cast<size_t>(n));
  }

  const std::string& received() const { return received_; }

 private:
  platform::Socket s_;
  SSL* ssl_;
  const Deadline& d_;
  std::string pending_;
  std::string received_;
};

struct ServerOptions {
  bool tls = false;
  std::string cert;  // file names in certs().dir
  std::string key;
  const char* ip = "127.0.0.1";
};

// Accepts one connection on a free port and runs `script` on it in its own
// thread. After join(), the fields below describe what the server saw.
class TestServer {
 public:
  using Script = std::function<void(ServerConn&)>;

  TestServer(ServerOptions options, Script script)
      : options_(std::move(options)), script_(std::move(script)) {
    listener_ = platform::listen_tcp(options_.ip, 0, 4, &port_);
    if (listener_ == platform::kNoSocket) return;
    if (options_.tls) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      if (ctx_ == nullptr ||
          SSL_CTX_use_certificate_chain_file(ctx_, certs().path(options_.cert.c_str()).c_str()) !=
              1 ||
          SSL_CTX_use_PrivateKey_file(ctx_, certs().path(options_.key.c_str()).c_str(),
                                      SSL_FILETYPE_PEM) != 1)
        return;
    }
    thread_ = std::thread([this] { run(); });
  }

  ~TestServer() {
    join();
    platform::close_socket(listener_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  }

  bool started() const { return thread_.joinable() || joined_; }
  int port() const { return port_; }

  void join() {
    if (thread_.joinable()) {
      thread_.join();
      joined_ = true;
    }
  }

  // Results, valid after join().
  bool accepted = false;
  bool handshake_ok = false;
  bool sni_present = false;
  std::string sni;
  std::string received;      // application bytes the script read
  std::string raw_leftover;  // raw bytes after a failed TLS handshake

 private:
  void run() {
    Deadline deadline(10s);
    platform::Socket s = platform::accept_client(listener_, 5000);
    if (s == platform::kNoSocket) return;
    accepted = true;
    SSL* ssl = nullptr;
    if (options_.tls) {
      platform::set_blocking(s, false);
      ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, static_cast<int>(s));  // OpenSSL takes a socket as an int everywhere
      handshake_ok = ssl_io(ssl, s, deadline, [&] { return SSL_accept(ssl); }) == 1;
      const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
      sni_present = name != nullptr;
      if (name != nullptr) sni = name;
      if (!handshake_ok) {
        // OpenSSL reads records exactly, so whatever the client sends after
        // its last handshake record is still in the socket.
        Deadline drain_deadline(5s);
        char buf[4096];
        while (platform::wait_readable(s, drain_deadline.remaining_ms()) == 1) {
          long n = platform::recv_some(s, buf, sizeof(buf));
          if (n <= 0) break;
          raw_leftover.append(buf, static_cast<size_t>(n));
        }
        SSL_free(ssl);
        platform::close_socket(s);
        return;
      }
    }
    {
      ServerConn conn(s, ssl, deadline);
      script_(conn);
      received = conn.received();
    }
    if (ssl != nullptr) {
      SSL_shutdown(ssl);  // close_notify; best effort on the non-blocking socket
      SSL_free(ssl);
    }
    platform::close_socket(s);
  }

  ServerOptions options_;
  Script script_;
  platform::Socket listener_ = platform::kNoSocket;
  int port_ = 0;
  SSL_CTX* ctx_ = nullptr;
  std::thread thread_;
  bool joined_ = false;
};

// True when `bytes` is a whole number of TLS records and nothing else.
bool only_tls_records(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 5) return false;
    const unsigned char type = static_cast<unsigned char>(bytes[at]);
    const unsigned char major = static_cast<unsigned char>(bytes[at + 1]);
    if (type < 20 || type > 23 || major != 3) return false;
    const size_t len = (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 3])) << 8) |
                       static_cast<unsigned char>(bytes[at + 4]);
    at += 5 + len;
  }
  return at == bytes.size();
}

// ---------------------------------------------------------------------------
// Client side.

class TransportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    conn_.reset();
    g_stop.store(0);
    N.ep_count = 0;
    g_timeouts = PoolTimeouts{};
  }

  static void set_endpoint(int slot, const char* host, int port, bool tls) {
    std::snprintf(N.ep[slot].host, sizeof(N.ep[slot].host), "%s", host);
    N.ep[slot].port = port;
    N.ep[slot].tls = tls ? 1 : 0;
  }

  struct Read {
    int len;
    std::string text;
    int32_t over;
  };

  // Connects to the endpoint of `slot` in N: 1 with conn_ set, else 0.
  int connect(int slot, std::string* why = nullptr) {
    conn_ = net_connect(N.ep[slot], g_stop, why);
    return conn_ != nullptr ? 1 : 0;
  }

  Read read() {
    std::vector<char> buf(kLineBufferSize, '\x7f');
    int32_t over = -1;
    int len = net_readline(*conn_, buf.data(), over);
    return {len, len >= 0 ? std::string(buf.data()) : std::string(), over};
  }

  std::unique_ptr<Connection> conn_;
};

// Resolves to 127.0.0.1 (so the servers here are reachable by name)?
bool localhost_reaches_ipv4() {
  for (const platform::NetAddress& a : platform::resolve("localhost", 1))
    if (platform::numeric_host(a) == "127.0.0.1") return true;
  return false;
}

TEST_F(TransportTest, NameWithARefusingAndAnAcceptingAddressConnectsThroughTheSecond) {
  std::vector<std::string> order;
  for (const platform::NetAddress& a : platform::resolve("localhost", 1))
    order.push_back(platform::numeric_host(a));
  const bool v4 = std::find(order.begin(), order.end(), "127.0.0.1") != order.end();
  const bool v6 = std::find(order.begin(), order.end(), "::1") != order.end();
  if (!v4 || !v6) {
    std::string list;
    for (const std::string& o : order) list += " " + o;
    GTEST_SKIP() << "localhost resolves to" << list
                 << " here, not to both ::1 and 127.0.0.1; the fallback over a hand-made "
                    "address list is covered by the platform tests";
  }
  // Listen on the address the resolver gives second; the first refuses.
  const std::string second = order[1];
  ServerOptions options;
  options.ip = second.c_str();
  TestServer server(options, [](ServerConn& c) { c.drain(); });
  ASSERT_TRUE(server.started());
  {
    int probe_port = server.port();
    platform::Socket probe = platform::listen_tcp(order[0].c_str(), probe_port, 1, nullptr);
    if (probe == platform::kNoSocket)
      GTEST_SKIP() << "port " << probe_port << " is busy on " << order[0];
    platform::close_socket(probe);  // nothing listens there now: refused
  }
  set_endpoint(0, "localhost", server.port(), false);
  ASSERT_EQ(connect(0), 1);
  conn_.reset();
  server.join();
  EXPECT_TRUE(server.accepted);
}

TEST_F(TransportTest, RefusedEndpointFails) {
  int port = 0;
  platform::Socket l = platform::listen_tcp("127.0.0.1", 0, 1, &port);
  ASSERT_NE(l, platform::kNoSocket);
  platform::close_socket(l);
  set_endpoint(1, "127.0.0.1", port, false);
  EXPECT_EQ(connect(1), 0);
}

// The pending connect: a listener with backlog 0 that never accepts. Once its
// accept queue holds one connection Linux drops further SYNs, so the next
// connect waits like one to a silent host.
TEST_F(TransportTest, StopRequestAbandonsAPendingConnect) {
  int port = 0;
  platform::Socket l = platform::listen_tcp("127.0.0.1", 0, 0, &port);
  ASSERT_NE(l, platform::kNoSocket);
  std::vector<platform::Socket> fillers;
  bool pending = false;
  {
    std::atomic<int32_t> no_stop{0};
    platform::NetAddress a = platform::resolve("127.0.0.1", port).at(0);
    for (int i = 0; i < 8 && !pending; ++i) {
      platform::Socket f = platform::kNoSocket;
      if (platform::connect_address(a, no_stop, &f, platform::ConnectWait{2, 100}) ==
          platform::ConnectResult::kConnected)
        fillers.push_back(f);
      else
        pending = true;
    }
  }
  auto cleanup = [&] {
    for (platform::Socket f : fillers) platform::close_socket(f);
    platform::close_socket(l);
  };
  if (!pending) {
    cleanup();
    GTEST_SKIP() << "kernel completed every connect to a full backlog";
  }

  set_endpoint(0, "127.0.0.1", port, false);
  std::thread stopper([] {
    std::this_thread::sleep_for(300ms);
    g_stop.store(1);
  });
  Clock::time_point start = Clock::now();
  int r = connect(0);
  long waited = elapsed_ms(start);
  stopper.join();
  EXPECT_EQ(r, 0);
  // The full wait would be 10 s; a stop ends it within one 0.5 s step.
  EXPECT_LT(waited, 5000);

  // A stop already set does not even start the wait.
  start = Clock::now();
  EXPECT_EQ(connect(0), 0);
  EXPECT_LT(elapsed_ms(start), 5000);
  cleanup();
}

// ---------------------------------------------------------------------------
// Line reading, over plain TCP and over TLS.

struct LineCase {
  const char* name;
  std::string payload;  // sent by the server, which then closes
  std::vector<std::pair<std::string, int32_t>> lines;  // expected (text, over)
};

std::vector<LineCase> line_cases() {
  return {
      {"OneLine", "hello\n", {{"hello", 0}}},
      {"EmptyLine", "\n", {{"", 0}}},
      {"CarriageReturnKept", "x\r\ny\r\n", {{"x\r", 0}, {"y\r", 0}}},
      {"SeveralLinesInOneSegment", "a\nbb\nccc\n", {{"a", 0}, {"bb", 0}, {"ccc", 0}}},
      {"Exactly8191BytesFit",
       std::string(8191, 'a') + "\nnext\n",
       {{std::string(8191, 'a'), 0}, {"next", 0}}},
      {"Line8192IsCutAndTheNextLineIsIntact",
       std::string(8192, 'b') + "\nnext\n",
       {{std::string(8191, 'b'), 1}, {"next", 0}}},
      {"VeryLongLineIsDrainedToItsLineFeed",
       std::string(40000, 'c') + "\nafter\n",
       {{std::string(8191, 'c'), 1}, {"after", 0}}},
      {"PeerClosesMidLine", "complete\npartial", {{"complete", 0}}},
      {"PeerClosesAtOnce", "", {}},
  };
}

struct LineParam {
  LineCase c;
  bool tls;
  size_t chunk;  // the server sends the payload in pieces of this size
};

std::string line_param_name(const ::testing::TestParamInfo<LineParam>& info) {
  return std::string(info.param.c.name) + (info.param.tls ? "_Tls" : "_Plain") + "_Chunk" +
         std::to_string(info.param.chunk);
}

std::vector<LineParam> line_params() {
  std::vector<LineParam> out;
  for (const LineCase& c : line_cases())
    for (bool tls : {false, true})
      for (size_t chunk : {size_t{1 << 20}, size_t{997}}) out.push_back({c, tls, chunk});
  return out;
}

class LineReading : public TransportTest, public ::testing::WithParamInterface<LineParam> {};

TEST_P(LineReading, ReturnsLinesThenMinusOneAtClose) {
  const LineParam& p = GetParam();
  ServerOptions options;
  if (p.tls) {
    REQUIRE_CERTS();
    options = {true, "ip.pem", "ip.key"};
  }
  const std::string payload = p.c.payload;
  const size_t chunk = p.chunk;
  TestServer server(options, [payload, chunk](ServerConn& c) {
    for (size_t at = 0; at < payload.size(); at += chunk)
      if (!c.send(std::string_view(payload).substr(at, chunk))) return;
  });
  ASSERT_TRUE(server.started());
  set_endpoint(0, "127.0.0.1", server.port(), p.tls);
  testing::internal::CaptureStderr();
  int connected = connect(0);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(connected, 1);

  for (size_t i = 0; i < p.c.lines.size(); ++i) {
    Read r = read();
    const auto& [text, over] = p.c.lines[i];
    ASSERT_EQ(r.len, static_cast<int>(text.size())) << "line " << i;
    EXPECT_EQ(r.text, text) << "line " << i;
    EXPECT_EQ(r.over, over) << "line " << i;
  }
  Read end = read();
  EXPECT_EQ(end.len, -1) << "after the last line the peer closed";
  server.join();
}

INSTANTIATE_TEST_SUITE_P(Transport, LineReading, ::testing::ValuesIn(line_params()),
                         line_param_name);

class PerMode : public TransportTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Connects slot 0 to `server`, plain or TLS by the parameter.
  bool connect_to(TestServer& server) {
    set_endpoint(0, "127.0.0.1", server.port(), GetParam());
    testing::internal::CaptureStderr();
    int r = connect(0);
    testing::internal::GetCapturedStderr();
    return r == 1;
  }

  ServerOptions options() {
    if (!GetParam()) return {};
    return {true, "ip.pem", "ip.key"};
  }

  void SetUp() override {
    if (GetParam()) {
      if (!certs().ok) GTEST_SKIP() << certs().problem;
      use_test_ca();
    }
  }
};

std::string mode_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Tls" : "Plain";
}

TEST_P(PerMode, BytesAfterALineFeedStayForTheNextReaderThread) {
  TestServer server(options(), [](ServerConn& c) {
    c.send("first\nsecond\nthird\n");
    c.drain();
  });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  std::vector<char> buf(kLineBufferSize);
  ASSERT_EQ(conn_->read_line(buf.data(), 5000).end, NetEnd::kOk);  // the handshake's read, this thread
  EXPECT_STREQ(buf.data(), "first");
  Read second;
  std::thread other([&] { second = read(); });  // the message reader's
  other.join();
  EXPECT_EQ(second.text, "second");
  Read third = read();
  EXPECT_EQ(third.text, "third");
  conn_.reset();
  server.join();
}

TEST_P(PerMode, ReconnectStartsWithAnEmptyReadBuffer) {
  {
    TestServer server(options(), [](ServerConn& c) {
      c.send("one\nleft-over without line feed");
      c.drain();
    });
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(connect_to(server));
    EXPECT_EQ(read().text, "one");
    std::this_thread::sleep_for(50ms);  // let the left-over arrive
    conn_.reset();
  }
  TestServer server(options(), [](ServerConn& c) {
    c.send("fresh\n");
    c.drain();
  });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  EXPECT_EQ(read().text, "fresh");
  conn_.reset();
}

TEST_P(PerMode, ReadLineReportsLineOrClose) {
  TestServer server(options(), [](ServerConn& c) { c.send(std::string(9000, 'z') + "\n"); });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  std::vector<char> buf(kLineBufferSize);
  const LineRead cut = conn_->read_line(buf.data(), 5000);
  EXPECT_EQ(cut.end, NetEnd::kOk) << "a cut line is still a line";
  EXPECT_EQ(cut.over, 1);
  EXPECT_EQ(cut.len, 8191);
  EXPECT_EQ(std::strlen(buf.data()), 8191u);
  const LineRead closed = conn_->read_line(buf.data(), 5000);
  EXPECT_EQ(closed.end, NetEnd::kClosed);
  EXPECT_EQ(closed.len, -1);
}

// A server that holds the connection open, reading and sending nothing,
// until the test lets it go (or 15 s pass).
struct SilentServer {
  std::atomic<bool> release{false};
  TestServer::Script script() {
    return [this](ServerConn&) {
      const auto until = Clock::now() + 15s;
      while (!release.load() && Clock::now() < until) std::this_thread::sleep_for(10ms);
    };
  }
};

TEST_P(PerMode, ReadGivesUpAtItsTimeoutAndOnAStop) {
  SilentServer silent;
  TestServer server(options(), silent.script());
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  std::vector<char> buf(kLineBufferSize);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(conn_->read_line(buf.data(), 300).end, NetEnd::kTimedOut);
  EXPECT_GE(elapsed_ms(start), 250);
  EXPECT_LT(elapsed_ms(start), 2000);

  std::atomic<int32_t> stop{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop.store(1);
  });
  start = Clock::now();
  EXPECT_EQ(conn_->read_line(buf.data(), -1, stop).end, NetEnd::kStopped);
  EXPECT_LT(elapsed_ms(start), 1500) << "a stop is seen within a second";
  stopper.join();
  silent.release.store(true);
  conn_.reset();
  server.join();
}

// More than the socket buffers of both ends can hold.
const std::string& huge_line() {
  static const std::string line = std::string(64 << 20, 's') + "\n";
  return line;
}

TEST_P(PerMode, StopEndsAWriteThePeerDoesNotRead) {
  SilentServer silent;
  TestServer server(options(), silent.script());
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  std::atomic<int32_t> stop{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(1s);
    stop.store(1);
  });
  const Clock::time_point start = Clock::now();
  // kStopped, not kTimedOut: the stop ended it, not the write stall. How
  // soon after the stop is not measured (a loaded machine may run this
  // thread late), only that a peer taking nothing does not hold it for long.
  EXPECT_EQ(conn_->send_line(huge_line().c_str(), stop), NetEnd::kStopped);
  EXPECT_LT(elapsed_ms(start), kWriteStallMs + kFinishLineCapMs) << "the line begun had its moment to finish, no more";
  stopper.join();
  silent.release.store(true);
  conn_.reset();
  server.join();
}

// A stop that comes while a line is partly out lets the rest follow, so the
// pool never sees a cut line: the server reads nothing until the stop, then
// takes everything until the client ends. The line must be longer than the
// socket buffers hold, so the sizes grow until the stop finds the line begun.
TEST_P(PerMode, AStopMidLineStillSendsTheWholeLine) {
  bool stopped_mid_line = false;
  for (size_t size = 256 << 10; size <= (64u << 20) && !stopped_mid_line; size *= 4) {
    const std::string line = std::string(size, 'w') + "\n";
    std::atomic<int32_t> stop{0};
    TestServer server(options(), [&stop](ServerConn& c) {
      while (!stop.load()) std::this_thread::sleep_for(1ms);
      c.drain();
    });
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(connect_to(server));
    std::thread stopper([&] {
      std::this_thread::sleep_for(150ms);
      stop.store(1);
    });
    const NetEnd end = conn_->send_line(line.c_str(), stop);
    stopper.join();
    // As a session ends: shut down first, so the server reads to the end (a
    // close with the server's unread TLS tickets still here would reset the
    // connection and lose what the server had not read yet).
    conn_->shutdown();
    server.join();
    conn_.reset();
    if (end == NetEnd::kOk) continue;  // all of it fitted in the buffers: a longer one
    EXPECT_EQ(end, NetEnd::kStopped) << size;
    stopped_mid_line = true;
    EXPECT_EQ(server.received.size(), line.size()) << "every byte of the line of " << size << ", once";
    ASSERT_FALSE(server.received.empty());
    EXPECT_EQ(server.received.back(), '\n') << "the line was cut";
  }
  EXPECT_TRUE(stopped_mid_line) << "no line was long enough to be caught by the stop";
}

TEST_P(PerMode, WriteGivesUpWhenThePeerStopsReading) {
  SilentServer silent;
  TestServer server(options(), silent.script());
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(conn_->send_line(huge_line().c_str()), NetEnd::kTimedOut);
  EXPECT_GE(elapsed_ms(start), kWriteStallMs);
  EXPECT_LT(elapsed_ms(start), kWriteStallMs + 5000);
  silent.release.store(true);
  conn_.reset();
  server.join();
}

// The server answers each line with its length; the client waits for the
// answer before closing, so the close cannot reset data still in flight.
void answer_lengths(ServerConn& c) {
  std::string line;
  while (c.read_line(&line)) c.send("got " + std::to_string(line.size()) + "\n");
}

TEST_P(PerMode, EmptyWriteSendsNothingAndSucceeds) {
  TestServer server(options(), answer_lengths);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  EXPECT_EQ(net_write(*conn_, ""), 1);
  EXPECT_EQ(net_write(*conn_, "mining.ping\n"), 1);
  EXPECT_EQ(read().text, "got 11");
  conn_.reset();
  server.join();
  EXPECT_EQ(server.received, "mining.ping\n");
}

TEST_P(PerMode, LongWriteArrivesWhole) {
  const std::string line = std::string(300000, 'w') + "\n";
  TestServer server(options(), answer_lengths);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  EXPECT_EQ(net_write(*conn_, line.c_str()), 1);
  EXPECT_EQ(read().text, "got 300000");
  conn_.reset();
  server.join();
  EXPECT_EQ(server.received.size(), line.size());
  EXPECT_TRUE(server.received == line);
}

TEST_P(PerMode, WriteToAClosedPeerFailsAndTheProcessLives) {
  TestServer server(options(), [](ServerConn&) {});  // closes right away
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  server.join();
  // A plain write must not need SIGPIPE ignored; TLS relies on it being
  // ignored since the first TLS context was made. (Windows has no SIGPIPE:
  // a write to a closed peer only fails.)
#ifdef SIGPIPE
  auto previous = GetParam() ? std::signal(SIGPIPE, SIG_IGN) : std::signal(SIGPIPE, SIG_DFL);
#endif
  int r = 1;
  Clock::time_point start = Clock::now();
  while (r == 1 && elapsed_ms(start) < 5000) {
    r = net_write(*conn_, "{\"id\":100,\"method\":\"mining.submit\",\"params\":[]}\n");
    std::this_thread::sleep_for(5ms);
  }
#ifdef SIGPIPE
  std::signal(SIGPIPE, previous);
#endif
  EXPECT_EQ(r, 0);
}

TEST_P(PerMode, ShutdownWakesABlockedReader) {
  TestServer server(options(), [](ServerConn& c) { c.drain(); });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  auto reader = std::async(std::launch::async, [this] { return read().len; });
  EXPECT_EQ(reader.wait_for(200ms), std::future_status::timeout) << "nothing was sent yet";
  conn_->shutdown();
  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready) << "reader still blocked";
  EXPECT_EQ(reader.get(), -1);
  conn_.reset();
}

// A wait reads nothing: it says whether a read would find something (a line
// read ahead, bytes, the end of the stream), within its time and its stop.
TEST_P(PerMode, WaitReadableSaysWhetherSomethingCanBeRead) {
  std::atomic<bool> go{false};
  TestServer server(options(), [&go](ServerConn& c) {
    for (int i = 0; i < 500 && !go.load(); ++i) std::this_thread::sleep_for(10ms);
    c.send("one\ntwo\n");
  });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  EXPECT_EQ(conn_->wait_readable(100), NetEnd::kTimedOut);
  std::atomic<int32_t> stop{1};
  EXPECT_EQ(conn_->wait_readable(5000, stop), NetEnd::kStopped);
  go.store(true);
  EXPECT_EQ(conn_->wait_readable(5000), NetEnd::kOk);
  EXPECT_EQ(read().text, "one");
  EXPECT_EQ(conn_->wait_readable(0), NetEnd::kOk) << "the second line waits read ahead";
  EXPECT_EQ(read().text, "two");
  server.join();  // the server closes its end
  EXPECT_EQ(conn_->wait_readable(5000), NetEnd::kOk) << "the end of the stream is there to read";
  EXPECT_EQ(read().len, -1);
}

// The connection's owner lets it go: the server sees the end of the stream
// (for TLS after the close_notify), with nothing else of ours left open.
TEST_P(PerMode, DestroyingTheConnectionClosesIt) {
  TestServer server(options(), [](ServerConn& c) { c.drain(); });
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(connect_to(server));
  EXPECT_EQ(net_write(*conn_, "last\n"), 1);
  Clock::time_point start = Clock::now();
  conn_.reset();
  server.join();
  EXPECT_LT(elapsed_ms(start), 4000) << "the server saw no end of stream before its own deadline";
  EXPECT_EQ(server.received, "last\n");
}

INSTANTIATE_TEST_SUITE_P(Transport, PerMode, ::testing::Bool(), mode_name);

// ---------------------------------------------------------------------------
// TLS policy.

struct TlsCase {
  const char* name;
  const char* cert;  // base name in certs().dir
  const char* host;
  bool verifies;
  const char* message;  // expected on stderr
  const char* sni;      // expected server name, nullptr for none
};

class TlsConnect : public TransportTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsConnect, VerifiesChainAndIdentityOrRefusesWithoutPlaintext) {
  REQUIRE_CERTS();
  const TlsCase& c = GetParam();
  if (std::strcmp(c.host, "localhost") == 0 && !localhost_reaches_ipv4())
    GTEST_SKIP() << "localhost does not resolve to 127.0.0.1 here";
  TestServer server({true, std::string(c.cert) + ".pem", std::string(c.cert) + ".key"},
                    answer_lengths);
  ASSERT_TRUE(server.started());
  set_endpoint(0, c.host, server.port(), true);

  testing::internal::CaptureStderr();
  int r = connect(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, c.verifies ? 1 : 0);
  EXPECT_NE(err.find(c.message), std::string::npos) << "stderr: " << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
  EXPECT_EQ(err.back(), '\n');

  if (c.verifies) {
    ASSERT_NE(conn_, nullptr);
    EXPECT_FALSE(conn_->peer_spoke_tls()) << "a TLS connection reads through its session";
    EXPECT_EQ(net_write(*conn_, "hello\n"), 1);
    EXPECT_EQ(read().text, "got 5");
    conn_.reset();
    server.join();
    EXPECT_EQ(server.received, "hello\n");
  } else {
    EXPECT_NE(err.find("certificate verify failed"), std::string::npos) << err;
    // The caller gets no connection at all: nothing can reach the server in clear.
    EXPECT_EQ(conn_, nullptr);
    server.join();
    EXPECT_TRUE(server.received.empty()) << server.received;
    EXPECT_TRUE(only_tls_records(server.raw_leftover))
        << "non-TLS bytes after the failed handshake (" << server.raw_leftover.size() << ")";
    EXPECT_EQ(server.raw_leftover.find("PLAINTEXT"), std::string::npos);
  }
  EXPECT_EQ(server.sni_present, c.sni != nullptr);
  if (c.sni != nullptr) {
    EXPECT_EQ(server.sni, c.sni);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transport, TlsConnect,
    ::testing::Values(
        TlsCase{"ByName", "name", "localhost", true,
                "tls: connection to localhost verified OK (TLSv1.", "localhost"},
        TlsCase{"ByIpLiteralWithoutSni", "ip", "127.0.0.1", true,
                "tls: connection to 127.0.0.1 verified OK (TLSv1.", nullptr},
        TlsCase{"IpLiteralIsCheckedAgainstTheAddressNotANameEntry", "name", "127.0.0.1", false,
                "tls: handshake to 127.0.0.1 failed: ", nullptr},
        TlsCase{"WrongName", "wrong", "localhost", false,
                "tls: handshake to localhost failed: ", "localhost"},
        TlsCase{"Untrusted", "self", "localhost", false, "tls: handshake to localhost failed: ",
                "localhost"}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

// A server that accepts TCP and never answers the ClientHello: the handshake
// has --handshake-timeout to finish, and a stop ends it sooner.
TEST_F(TransportTest, SilentTlsServerIsGivenUpAtTheHandshakeTimeout) {
  REQUIRE_CERTS();
  g_timeouts.handshake_s = 1;
  SilentServer silent;
  TestServer server({}, silent.script());
  ASSERT_TRUE(server.started());
  set_endpoint(0, "127.0.0.1", server.port(), true);
  std::string why;
  testing::internal::CaptureStderr();
  Clock::time_point start = Clock::now();
  EXPECT_EQ(connect(0, &why), 0);
  const long waited = elapsed_ms(start);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "tls: handshake to 127.0.0.1 failed: no answer within 1 s\n");
  EXPECT_EQ(why, "no TLS answer within 1 s (if this server does not speak TLS, remove --tls)");
  EXPECT_GE(waited, 950);
  EXPECT_LT(waited, 3000);
  EXPECT_EQ(conn_, nullptr);
  silent.release.store(true);
  server.join();
}

// Names the resolver here cannot produce: the TLS layer is started over an
// already connected socket, as net_connect does after connecting.
TEST_F(TransportTest, PartialWildcardIsRefusedWhileAFullLabelWildcardMatches) {
  REQUIRE_CERTS();
  const char* host = "pool.vorn.test";
  {
    // The certificate really is one OpenSSL would match without the flag.
    FILE* f = std::fopen(certs().path("partial.pem").c_str(), "r");
    ASSERT_NE(f, nullptr);
    X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(X509_check_host(x, host, 0, 0, nullptr), 1);
    EXPECT_NE(X509_check_host(x, host, 0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr), 1);
    X509_free(x);
  }
  struct Case {
    const char* cert;
    int expected;
  };
  for (const Case& c : {Case{"wildcard", 1}, Case{"partial", 0}}) {
    SCOPED_TRACE(c.cert);
    TestServer server({true, std::string(c.cert) + ".pem", std::string(c.cert) + ".key"},
                      [](ServerConn& conn) { conn.drain(); });
    ASSERT_TRUE(server.started());
    std::atomic<int32_t> no_stop{0};
    platform::Socket s = platform::kNoSocket;
    ASSERT_EQ(platform::connect_any(platform::resolve("127.0.0.1", server.port()), no_stop, &s),
              platform::ConnectResult::kConnected);
    testing::internal::CaptureStderr();
    conn_ = net_start_tls(s, host);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(conn_ != nullptr ? 1 : 0, c.expected) << err;
    if (c.expected == 0) {
      EXPECT_NE(err.find("tls: handshake to pool.vorn.test failed: "), std::string::npos) << err;
      EXPECT_NE(err.find("certificate verify failed"), std::string::npos) << err;
    }
    conn_.reset();
    server.join();
    EXPECT_EQ(server.sni, host);
    if (c.expected == 0) {
      EXPECT_TRUE(server.received.empty());
      EXPECT_TRUE(only_tls_records(server.raw_leftover));
    }
  }
}

TEST_F(TransportTest, OneTlsSessionSharedByABlockedReaderAndAWriter) {
  REQUIRE_CERTS();
  constexpr int kLines = 1000;
  TestServer server({true, "ip.pem", "ip.key"}, [](ServerConn& c) {
    std::string line;
    for (int i = 0; i < kLines && c.read_line(&line); ++i)
      if (!c.send(line + "\n")) return;
    c.drain();
  });
  ASSERT_TRUE(server.started());
  set_endpoint(0, "127.0.0.1", server.port(), true);
  testing::internal::CaptureStderr();
  ASSERT_EQ(connect(0), 1);
  testing::internal::GetCapturedStderr();

  auto line_text = [](int i) {
    return "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"w\",\"" + std::to_string(i) +
           "\"]}";
  };
  auto reader = std::async(std::launch::async, [&] {
    for (int i = 0; i < kLines; ++i) {
      Read r = read();
      if (r.len < 0) return i;
      if (r.text != line_text(i)) return -1 - i;
    }
    return kLines;
  });
  // The reader is now waiting on an idle session; the writes must get through.
  std::this_thread::sleep_for(100ms);
  int written = 0;
  for (int i = 0; i < kLines; ++i) written += net_write(*conn_, (line_text(i) + "\n").c_str());
  EXPECT_EQ(written, kLines);
  bool finished = reader.wait_for(15s) == std::future_status::ready;
  if (!finished) conn_->shutdown();  // release the reader before failing
  int result = reader.get();
  EXPECT_TRUE(finished) << "reader and writer deadlocked";
  EXPECT_EQ(result, kLines) << "reader stopped at line " << result;
  conn_.reset();
  server.join();
}

// The TLS context is made once per process with the CA settings of that
// moment, so each case runs in a fresh child process. SSL_CERT_FILE points
// the default store at the test CA: were the default store used in place of
// a bundle that did not load, the connections would verify.
struct CaCase {
  const char* name;
  const char* ca_path;
  bool loads;            // net_load_tls_trust's answer
  int verified;          // of two connections
  int bundle_messages;   // "tls: could not load CA bundle" lines, one per attempt
};

// Runs in the child: the start-up check, then two connections under the
// given CA setting; exits 0 when all came out as the case says.
[[noreturn]] void connect_twice_and_exit(const CaCase& c) {
#ifdef _WIN32
  _putenv_s("SSL_CERT_FILE", certs().path("ca.pem").c_str());
#else
  setenv("SSL_CERT_FILE", certs().path("ca.pem").c_str(), 1);
#endif
  const std::string path = c.ca_path[0] == '@' ? certs().path(c.ca_path + 1) : c.ca_path;
  std::snprintf(g_tls_ca_path, sizeof(g_tls_ca_path), "%s", path.c_str());
  testing::internal::CaptureStderr();
  const bool loads = net_load_tls_trust();
  int verified = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    TestServer server({true, "ip.pem", "ip.key"}, [](ServerConn& conn) { conn.drain(); });
    std::snprintf(N.ep[0].host, sizeof(N.ep[0].host), "127.0.0.1");
    N.ep[0].port = server.port();
    N.ep[0].tls = 1;
    std::string why;
    verified += net_connect(N.ep[0], g_stop, &why) != nullptr ? 1 : 0;
    if (!c.loads && why.rfind("could not load CA bundle '" + path + "': ", 0) != 0) verified += 100;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string bundle = "tls: could not load CA bundle '" + path + "': ";
  int messages = 0;
  for (size_t at = err.find(bundle); at != std::string::npos; at = err.find(bundle, at + 1))
    ++messages;
  const bool said_at_start =
      c.loads || err.rfind("error: could not load CA bundle '" + path + "' (--tls-ca): ", 0) == 0;
  std::fprintf(stderr, "loads=%d verified=%d bundle-messages=%d said-at-start=%d (want %d, %d and %d)\n%s", loads,
               verified, messages, said_at_start, c.loads, c.verified, c.bundle_messages, err.c_str());
  std::exit(loads == c.loads && verified == c.verified && messages == c.bundle_messages && said_at_start ? 0 : 1);
}

class TlsCaDeathTest : public ::testing::TestWithParam<CaCase> {};

TEST_P(TlsCaDeathTest, ABundleThatDoesNotLoadIsRefusedAndNeverReplacedByTheDefaultStore) {
  if (!certs().ok) GTEST_SKIP() << certs().problem;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(connect_twice_and_exit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Transport, TlsCaDeathTest,
    ::testing::Values(CaCase{"MissingBundle", "/nonexistent/vorn-ca.pem", false, 0, 2},
                      CaCase{"NotACertificate", "@ip.key", false, 0, 2},
                      CaCase{"GoodBundle", "@ca.pem", true, 2, 0},
                      CaCase{"NoBundleGiven", "", true, 2, 0}),
    [](const ::testing::TestParamInfo<CaCase>& info) { return std::string(info.param.name); });

// How long a session's close waits for the pool's system to take what was
// sent: while the count of bytes not taken goes down, up to the cap; once it
// stops going down, the stall time. The counts follow the clock, so a wait
// that gives up early (a slow pool cut like a dead one) shows as too short.
// Only lower bounds are tight: a loaded machine may run the wait late.
TEST(WaitUntilTaken, WaitsWhileThePeerTakesBytesAndNoLonger) {
  constexpr int kStallMs = 200;
  constexpr int kCapMs = 1000;
  struct Case {
    const char* what;
    std::function<long(long elapsed)> unsent;
    long at_least_ms;
  };
  const Case cases[] = {
      {"all taken before the close", [](long) { return 0L; }, 0},
      {"the system does not say", [](long) { return -1L; }, 0},
      {"taken slowly, to the last byte", [](long t) { return t >= 600 ? 0L : 600 - t; }, 600},
      {"nothing taken", [](long) { return 5000L; }, kStallMs},
      {"taken, then nothing more", [](long t) { return t < 400 ? 5000 - t : 4600L; }, 400 + kStallMs},
      {"still taking at the cap", [](long t) { return 1000000 - t; }, kCapMs},
  };
  for (const Case& c : cases) {
    ScriptedConnection conn({});
    const Clock::time_point start = Clock::now();
    conn.unsent_bytes = [&] { return c.unsent(elapsed_ms(start)); };
    wait_until_taken(conn, kStallMs, kCapMs);
    const long waited = elapsed_ms(start);
    // The wait reads the platform's clock, this test the C++ one: on Windows
    // they may round a tick (15.6 ms) apart.
    EXPECT_GE(waited, c.at_least_ms - 16) << c.what;
    EXPECT_LT(waited, c.at_least_ms == 0 ? 1000 : kCapMs + 4000) << c.what;
  }
}

}  // namespace
}  // namespace stratum
