// The SOCKS5 client: the request bytes, every kind of reply (a table), and
// the exchange over a loopback socket against a scripted proxy: nothing read
// past the reply, the deadline and the stop flag.
#include "stratum/socks5.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"

namespace stratum {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Socks5Requests, AreTheBytesOfTheRfcs) {
  EXPECT_EQ(socks5_greeting(false), (Bytes{5, 1, 0}));
  EXPECT_EQ(socks5_greeting(true), (Bytes{5, 2, 0, 2}));
  EXPECT_EQ(socks5_login_request("ab", "c"), (Bytes{1, 2, 'a', 'b', 1, 'c'}));
  // The pool's name goes as a name (type 3), also an address literal; the
  // port in network order.
  EXPECT_EQ(socks5_connect_request("x.onion", 3333),
            (Bytes{5, 1, 0, 3, 7, 'x', '.', 'o', 'n', 'i', 'o', 'n', 0x0D, 0x05}));
  EXPECT_EQ(socks5_connect_request("::1", 65535), (Bytes{5, 1, 0, 3, 3, ':', ':', '1', 0xFF, 0xFF}));
}

struct ReplyCase {
  const char* label;
  Bytes reply;
  ReplyCheck::Step step;
  size_t need;      // for kNeedMore
  const char* why;  // for kFailed
};

void expect_check(const ReplyCase& c, const ReplyCheck& got) {
  SCOPED_TRACE(c.label);
  EXPECT_EQ(got.step, c.step);
  if (c.step == ReplyCheck::kNeedMore) {
    EXPECT_EQ(got.need, c.need);
  }
  if (c.step == ReplyCheck::kFailed) {
    EXPECT_EQ(got.why, c.why);
  }
}

TEST(Socks5Replies, ConnectRepliesAreReadByTheirLengthAndEveryCodeIsSaidInWords) {
  const ReplyCase cases[] = {
      {"nothing yet", {}, ReplyCheck::kNeedMore, 4, ""},
      {"IPv4 bound address", {5, 0, 0, 1}, ReplyCheck::kNeedMore, 10, ""},
      {"IPv4 complete", {5, 0, 0, 1, 127, 0, 0, 1, 0x04, 0x38}, ReplyCheck::kDone, 0, ""},
      {"IPv6 bound address", {5, 0, 0, 4}, ReplyCheck::kNeedMore, 22, ""},
      {"name: its length first", {5, 0, 0, 3}, ReplyCheck::kNeedMore, 5, ""},
      {"name of 255", {5, 0, 0, 3, 255}, ReplyCheck::kNeedMore, 262, ""},
      {"name complete", {5, 0, 0, 3, 1, 'h', 0, 80}, ReplyCheck::kDone, 0, ""},
      {"code 1", {5, 1, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (general SOCKS server failure)"},
      {"code 2", {5, 2, 0, 1}, ReplyCheck::kFailed, 0,
       "connection refused by the proxy (connection not allowed by ruleset)"},
      {"code 3", {5, 3, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (network unreachable)"},
      {"code 4", {5, 4, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (host unreachable)"},
      {"code 5", {5, 5, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (connection refused)"},
      {"code 6", {5, 6, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (TTL expired)"},
      {"code 7", {5, 7, 0, 1}, ReplyCheck::kFailed, 0, "connection refused by the proxy (command not supported)"},
      {"code 8", {5, 8, 0, 1}, ReplyCheck::kFailed, 0,
       "connection refused by the proxy (address type not supported)"},
      {"undefined code", {5, 0x42, 0, 1}, ReplyCheck::kFailed, 0,
       "connection refused by the proxy (reply code 0x42, which SOCKS5 does not define)"},
      {"unknown address type", {5, 0, 0, 9}, ReplyCheck::kFailed, 0,
       "the proxy's answer to CONNECT has an unknown address type (0x09)"},
      {"SOCKS4 reply", {0, 0x5A, 0, 0}, ReplyCheck::kFailed, 0,
       "the proxy's answer to CONNECT is not SOCKS5's (it starts with 0x00)"},
  };
  for (const ReplyCase& c : cases) expect_check(c, check_connect_reply(c.reply));
}

TEST(Socks5Replies, MethodAndLoginReplies) {
  const struct {
    ReplyCase c;
    bool offered_password;
    int method;
  } methods[] = {
      {{"short", {5}, ReplyCheck::kNeedMore, 2, ""}, false, -1},
      {{"no login", {5, 0}, ReplyCheck::kDone, 0, ""}, false, 0},
      {{"login", {5, 2}, ReplyCheck::kDone, 0, ""}, true, 2},
      {{"login not offered", {5, 2}, ReplyCheck::kFailed, 0,
        "the proxy chose a login method it was not offered (0x02)"},
       false, -1},
      {{"GSSAPI", {5, 1}, ReplyCheck::kFailed, 0, "the proxy chose a login method it was not offered (0x01)"},
       true, -1},
      {{"none acceptable, without a login", {5, 0xFF}, ReplyCheck::kFailed, 0,
        "the proxy wants a login (give it as socks5://USER:PASS@HOST:PORT)"},
       false, -1},
      {{"none acceptable, with one", {5, 0xFF}, ReplyCheck::kFailed, 0,
        "the proxy accepts neither no login nor this user name and password"},
       true, -1},
      {{"an HTTP proxy", {'H', 'T'}, ReplyCheck::kFailed, 0,
        "this is not a SOCKS5 proxy (its reply starts with 0x48)"},
       false, -1},
  };
  for (const auto& m : methods) {
    const ReplyCheck got = check_method_reply(m.c.reply, m.offered_password);
    expect_check(m.c, got);
    if (m.c.step == ReplyCheck::kDone) {
      EXPECT_EQ(got.method, m.method) << m.c.label;
    }
  }
  const ReplyCase logins[] = {
      {"short", {1}, ReplyCheck::kNeedMore, 2, ""},
      {"accepted", {1, 0}, ReplyCheck::kDone, 0, ""},
      {"refused", {1, 1}, ReplyCheck::kFailed, 0, "the proxy refused the user name or password"},
      {"not RFC 1929", {5, 0}, ReplyCheck::kFailed, 0,
       "the proxy's answer to the login is not RFC 1929's (it starts with 0x05)"},
  };
  for (const ReplyCase& c : logins) expect_check(c, check_login_reply(c.reply));
}

TEST(Socks5Label, NamesTheProxyButNeverItsLogin) {
  ProxySettings p;
  p.host = "::1";
  p.port = 1080;
  p.user = "alice";
  p.password = "secret";
  EXPECT_EQ(proxy_label(p), "proxy [::1]:1080");
  p.host = "tor.local";
  EXPECT_EQ(proxy_label(p), "proxy tor.local:1080");
}

// A proxy on loopback that runs `script` on its one connection.
class ScriptedProxy {
 public:
  explicit ScriptedProxy(std::function<void(platform::Socket)> script) {
    listener_ = platform::listen_tcp("127.0.0.1", 0, 1, &port_);
    thread_ = std::thread([this, script] {
      const platform::Socket s = platform::accept_client(listener_, 5000);
      if (s == platform::kNoSocket) return;
      script(s);
      platform::close_socket(s);
    });
  }
  ~ScriptedProxy() {
    thread_.join();
    platform::close_socket(listener_);
  }
  int port() const { return port_; }

 private:
  platform::Socket listener_ = platform::kNoSocket;
  int port_ = 0;
  std::thread thread_;
};

// Reads exactly n bytes (blocking socket), or fewer at end of stream.
Bytes read_n(platform::Socket s, size_t n) {
  Bytes out(n);
  size_t have = 0;
  while (have < n) {
    const long r = platform::recv_some(s, out.data() + have, n - have);
    if (r <= 0) break;
    have += static_cast<size_t>(r);
  }
  out.resize(have);
  return out;
}

void send_bytes(platform::Socket s, const Bytes& b) { platform::send_some(s, b.data(), b.size()); }

// Waits (at most 5 s) for the peer to close.
void wait_for_close(platform::Socket s) {
  uint8_t byte;
  for (int i = 0; i < 50; ++i) {
    if (platform::wait_readable(s, 100) == 1) {
      if (platform::recv_some(s, &byte, 1) <= 0) return;
    }
  }
}

struct TunnelCase {
  const char* label;
  std::string user, password;
  std::function<void(platform::Socket)> script;
  bool opens;
  std::string why;
};

class Socks5Tunnel : public ::testing::Test {
 protected:
  // Connects to the scripted proxy and runs the exchange for pool.example:3333.
  bool open(ScriptedProxy& proxy, const ProxySettings& settings, int deadline_ms, std::string* why,
            platform::Socket* kept = nullptr, const std::atomic<int32_t>* stop = nullptr) {
    const std::vector<platform::NetAddress> addresses = platform::resolve("127.0.0.1", proxy.port());
    platform::Socket s = platform::kNoSocket;
    EXPECT_EQ(platform::connect_any(addresses, stop_, &s), platform::ConnectResult::kConnected);
    const bool opened = socks5_open_tunnel(s, settings, "pool.example", 3333, stop ? *stop : stop_,
                                           platform::steady_ms() + deadline_ms, why);
    if (kept)
      *kept = s;
    else
      platform::close_socket(s);
    return opened;
  }
  std::atomic<int32_t> stop_{0};
};

TEST_F(Socks5Tunnel, OpensWithOrWithoutALoginAndRefusesWithTheProxysWords) {
  const Bytes request = socks5_connect_request("pool.example", 3333);
  const TunnelCase cases[] = {
      {"no login", "", "",
       [&](platform::Socket s) {
         EXPECT_EQ(read_n(s, 3), socks5_greeting(false));
         send_bytes(s, {5, 0});
         EXPECT_EQ(read_n(s, request.size()), request);
         send_bytes(s, {5, 0, 0, 1, 10, 0, 0, 1, 0, 1});
         wait_for_close(s);
       },
       true, ""},
      {"login", "al ice", "p:w",
       [&](platform::Socket s) {
         EXPECT_EQ(read_n(s, 4), socks5_greeting(true));
         send_bytes(s, {5, 2});
         EXPECT_EQ(read_n(s, 12), socks5_login_request("al ice", "p:w"));
         send_bytes(s, {1, 0});
         EXPECT_EQ(read_n(s, request.size()), request);
         // The reply in pieces: the reader waits for the rest.
         send_bytes(s, {5, 0, 0});
         platform::sleep_ms(50);
         send_bytes(s, {3, 2, 'h', 'i', 0, 1});
         wait_for_close(s);
       },
       true, ""},
      {"wrong password", "u", "bad",
       [&](platform::Socket s) {
         read_n(s, 4);
         send_bytes(s, {5, 2});
         read_n(s, 7);
         send_bytes(s, {1, 1});
         wait_for_close(s);
       },
       false, "the proxy refused the user name or password"},
      {"destination refused", "", "",
       [&](platform::Socket s) {
         read_n(s, 3);
         send_bytes(s, {5, 0});
         read_n(s, request.size());
         send_bytes(s, {5, 2, 0, 1, 0, 0, 0, 0, 0, 0});
       },
       false, "connection refused by the proxy (connection not allowed by ruleset)"},
      {"cut off", "", "",
       [&](platform::Socket s) {
         read_n(s, 3);
         send_bytes(s, {5, 0});
         read_n(s, request.size());
         send_bytes(s, {5, 0, 0, 4, 0, 0});
       },
       false, "the proxy closed the connection (connecting to the pool: a cut-off reply)"},
      {"closed at once", "", "", [&](platform::Socket s) { read_n(s, 3); }, false,
       "the proxy closed the connection (choosing a login method: no reply)"},
  };
  for (const TunnelCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedProxy proxy(c.script);
    ProxySettings settings;
    settings.host = "127.0.0.1";
    settings.port = proxy.port();
    settings.user = c.user;
    settings.password = c.password;
    std::string why;
    EXPECT_EQ(open(proxy, settings, 5000, &why), c.opens);
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(Socks5Tunnel, LeavesThePoolsFirstBytesUnread) {
  ScriptedProxy proxy([](platform::Socket s) {
    read_n(s, 3);
    send_bytes(s, {5, 0});
    read_n(s, socks5_connect_request("pool.example", 3333).size());
    // The CONNECT reply and the pool's first line at once.
    send_bytes(s, {5, 0, 0, 3, 1, 'h', 0, 1, '{', '}', '\n'});
    wait_for_close(s);
  });
  ProxySettings settings;
  settings.host = "127.0.0.1";
  settings.port = proxy.port();
  std::string why;
  platform::Socket s = platform::kNoSocket;
  ASSERT_TRUE(open(proxy, settings, 5000, &why, &s)) << why;
  platform::set_blocking(s, true);
  EXPECT_EQ(read_n(s, 3), (Bytes{'{', '}', '\n'}));
  platform::close_socket(s);
}

TEST_F(Socks5Tunnel, GivesUpAtTheDeadlineAndOnAStop) {
  ProxySettings settings;
  settings.host = "127.0.0.1";
  {
    // Accepts and says nothing.
    ScriptedProxy proxy([](platform::Socket s) { wait_for_close(s); });
    settings.port = proxy.port();
    std::string why;
    EXPECT_FALSE(open(proxy, settings, 200, &why));
    EXPECT_EQ(why, "no answer from the proxy within the handshake timeout (choosing a login method)");
  }
  {
    ScriptedProxy proxy([](platform::Socket s) { wait_for_close(s); });
    settings.port = proxy.port();
    std::atomic<int32_t> stop{0};
    std::thread stopper([&] {
      platform::sleep_ms(100);
      stop.store(1);
    });
    std::string why;
    EXPECT_FALSE(open(proxy, settings, 60000, &why, nullptr, &stop));
    stopper.join();
    EXPECT_EQ(why, "stopped");
  }
}

}  // namespace
}  // namespace stratum
