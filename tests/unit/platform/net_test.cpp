// Socket layer: resolver-order fallback, the stoppable connect wait,
// keep-alive, readiness waits woken by shutdown, sends to a closed peer and
// IP-literal detection, on every system through platform/net.h; what needs
// the system's own socket calls to observe is in socket_probe_*.cpp. All
// peers are in-process listeners on 127.0.0.1/::1.
//
// An address that never answers is made locally by filling the accept queue
// of a listener that never accepts (backlog 0): Linux then drops further SYNs,
// even with SYN cookies on, so a new connect stays pending exactly like one to
// a silent host. Tests that need it skip if the system completes it anyway.
#include "platform/net.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "socket_probe.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Owns a socket for the length of a test.
struct SocketGuard {
  Socket s = kNoSocket;
  SocketGuard() = default;
  explicit SocketGuard(Socket v) : s(v) {}
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;
  ~SocketGuard() { close_socket(s); }
};

std::vector<NetAddress> addresses_of(const char* ip, int port) {
  std::vector<NetAddress> list = resolve(ip, port);
  EXPECT_EQ(list.size(), 1u) << ip;
  return list;
}

// A connected pair over 127.0.0.1.
struct Pair {
  SocketGuard listener, client, server;
};

void make_pair(Pair& p) {
  int port = 0;
  p.listener.s = listen_tcp("127.0.0.1", 0, 4, &port);
  ASSERT_NE(p.listener.s, kNoSocket);
  std::atomic<int32_t> stop{0};
  ASSERT_EQ(connect_any(resolve("127.0.0.1", port), stop, &p.client.s),
            ConnectResult::kConnected);
  p.server.s = accept_client(p.listener.s, 2000);
  ASSERT_NE(p.server.s, kNoSocket);
}

// A listener whose accept queue is full, so the next connect to it stays
// pending. Fills it with short connects until one of them is left waiting.
struct SilentListener {
  SocketGuard listener;
  std::array<SocketGuard, 8> fillers;
  int port = 0;
  bool ready = false;
};

void make_silent(SilentListener& sl) {
  sl.listener.s = listen_tcp("127.0.0.1", 0, 0, &sl.port);
  ASSERT_NE(sl.listener.s, kNoSocket);
  std::atomic<int32_t> stop{0};
  NetAddress a = addresses_of("127.0.0.1", sl.port).at(0);
  for (SocketGuard& f : sl.fillers) {
    if (connect_address(a, stop, &f.s, ConnectWait{2, 100}) == ConnectResult::kFailed) {
      sl.ready = true;
      return;
    }
  }
}

TEST(NetConnect, FallsThroughRefusedAddressToTheNextInOrder) {
  struct Case {
    const char* refusing;
    const char* accepting;
  };
  const Case cases[] = {{"::1", "127.0.0.1"}, {"127.0.0.1", "::1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("refusing ") + c.refusing + ", accepting " + c.accepting);
    int port = 0;
    SocketGuard listener(listen_tcp(c.accepting, 0, 4, &port));
    if (listener.s == kNoSocket) GTEST_SKIP() << "cannot listen on " << c.accepting;
    // Claim the same port on the other address without listening: connects
    // there are refused for certain, not merely probably.
    std::vector<NetAddress> list = addresses_of(c.refusing, port);
    SocketGuard claim(bind_only(list.at(0)));
    if (claim.s == kNoSocket) GTEST_SKIP() << "port " << port << " busy on " << c.refusing;
    for (const NetAddress& a : addresses_of(c.accepting, port)) list.push_back(a);
    ASSERT_EQ(numeric_host(list.at(0)), c.refusing);
    ASSERT_EQ(numeric_host(list.at(1)), c.accepting);

    std::atomic<int32_t> stop{0};
    SocketGuard client;
    ASSERT_EQ(connect_any(list, stop, &client.s), ConnectResult::kConnected);
    SocketGuard accepted(accept_client(listener.s, 2000));
    EXPECT_NE(accepted.s, kNoSocket) << "the accepting listener never saw the connection";
    EXPECT_FALSE(is_non_blocking(client.s)) << "a connected socket is handed out blocking";
  }
}

TEST(NetConnect, EmptyAddressListFails) {
  std::atomic<int32_t> stop{0};
  Socket s = kNoSocket;
  EXPECT_EQ(connect_any({}, stop, &s), ConnectResult::kFailed);
  EXPECT_EQ(s, kNoSocket);
}

TEST(NetConnect, StopDuringTheWaitAbandonsItWithinAStep) {
  SilentListener silent;
  make_silent(silent);
  if (!silent.ready) GTEST_SKIP() << "kernel completed every connect to a full backlog";
  std::atomic<int32_t> stop{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.store(1);
  });
  Socket s = kNoSocket;
  Clock::time_point start = Clock::now();
  ConnectResult r = connect_address(addresses_of("127.0.0.1", silent.port).at(0), stop, &s);
  long waited = elapsed_ms(start);
  stopper.join();
  EXPECT_EQ(r, ConnectResult::kStopped);
  EXPECT_EQ(s, kNoSocket);
  // Without the stop this attempt would run its full 10 s.
  EXPECT_LT(waited, 5000) << "stop was not noticed between waits";
}

TEST(NetConnect, StopAlreadySetEndsBeforeTheFirstWaitAndSkipsLaterAddresses) {
  SilentListener silent;
  make_silent(silent);
  if (!silent.ready) GTEST_SKIP() << "kernel completed every connect to a full backlog";
  int open_port = 0;
  SocketGuard open(listen_tcp("127.0.0.1", 0, 4, &open_port));
  ASSERT_NE(open.s, kNoSocket);
  std::vector<NetAddress> list = addresses_of("127.0.0.1", silent.port);
  list.push_back(addresses_of("127.0.0.1", open_port).at(0));

  std::atomic<int32_t> stop{1};
  Socket s = kNoSocket;
  EXPECT_EQ(connect_any(list, stop, &s), ConnectResult::kStopped);
  EXPECT_EQ(s, kNoSocket);
  SocketGuard accepted(accept_client(open.s, 200));
  EXPECT_EQ(accepted.s, kNoSocket) << "an address after the stop was still tried";
}

TEST(NetConnect, SilentAddressGivesUpAfterItsWaits) {
  SilentListener silent;
  make_silent(silent);
  if (!silent.ready) GTEST_SKIP() << "kernel completed every connect to a full backlog";
  std::atomic<int32_t> stop{0};
  Socket s = kNoSocket;
  Clock::time_point start = Clock::now();
  ConnectResult r = connect_address(addresses_of("127.0.0.1", silent.port).at(0), stop, &s,
                                    ConnectWait{3, 50});
  long waited = elapsed_ms(start);
  EXPECT_EQ(r, ConnectResult::kFailed);
  EXPECT_EQ(s, kNoSocket);
  EXPECT_GE(waited, 100) << "gave up before waiting its steps";
  EXPECT_LT(waited, 5000);
}

TEST(NetSocket, KeepAliveUsesNinetySecondTiming) {
  Pair p;
  make_pair(p);
  ASSERT_TRUE(enable_keepalive(p.client.s));
  for (const KeepAliveSetting& setting : keepalive_settings(p.client.s)) {
    if (!setting.readable && setting.optional) continue;
    ASSERT_TRUE(setting.readable) << setting.label;
    EXPECT_EQ(setting.value, setting.expected) << setting.label;
  }
}

TEST(NetSocket, SetBlockingTogglesNonBlockingMode) {
  Pair p;
  make_pair(p);
  ASSERT_TRUE(set_blocking(p.client.s, false));
  EXPECT_TRUE(is_non_blocking(p.client.s));
  char byte;
  EXPECT_EQ(recv_some(p.client.s, &byte, 1), kWouldBlock) << "a non-blocking read with no data";
  ASSERT_TRUE(set_blocking(p.client.s, true));
  EXPECT_FALSE(is_non_blocking(p.client.s));
}

TEST(NetSocket, ShutdownWakesAThreadWaitingToRead) {
  Pair p;
  make_pair(p);
  int ready = -2;
  long got = -2;
  std::thread reader([&] {
    ready = wait_readable(p.client.s, 5000);
    char byte;
    got = recv_some(p.client.s, &byte, 1);
  });
  std::this_thread::sleep_for(100ms);
  Clock::time_point start = Clock::now();
  shutdown_both(p.client.s);
  reader.join();
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(got, 0) << "after shutdown the reader sees end of stream";
  EXPECT_LT(elapsed_ms(start), 4000) << "the wait ran into its own timeout";
}

TEST(NetSocket, WaitsReportTimeoutAndReadiness) {
  Pair p;
  make_pair(p);
  EXPECT_EQ(wait_readable(p.client.s, 50), 0) << "idle socket";
  EXPECT_EQ(wait_writable(p.client.s, 1000), 1);
  ASSERT_EQ(send_some(p.server.s, "x", 1), 1);
  EXPECT_EQ(wait_readable(p.client.s, 2000), 1);
  EXPECT_EQ(wait_readable(kNoSocket, 10), -1);
}

TEST(NetSocket, SendToAClosedPeerFailsWithoutSigpipe) {
  Pair p;
  make_pair(p);
  close_socket(p.server.s);
  p.server.s = kNoSocket;
  // With the default action a SIGPIPE would end this test binary.
  BrokenPipeDefault default_action;
  long r = 0;
  const std::string chunk(1024, 'x');
  Clock::time_point start = Clock::now();
  while (elapsed_ms(start) < 5000) {
    r = send_some(p.client.s, chunk.data(), chunk.size());
    if (r < 0) break;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(r, -1);
}

TEST(NetSocket, IgnoreSigpipeSetsIgnore) {
  ignore_sigpipe();
  ignore_sigpipe();
  EXPECT_TRUE(broken_pipe_ignored());
}

TEST(NetResolve, NumericAddressesResolveToThemselves) {
  for (const char* ip : {"127.0.0.1", "::1"}) {
    std::vector<NetAddress> list = resolve(ip, 3333);
    ASSERT_EQ(list.size(), 1u) << ip;
    EXPECT_EQ(numeric_host(list[0]), ip);
  }
  EXPECT_FALSE(resolve("localhost", 3333).empty());
}

TEST(NetResolve, IpLiteralDetection) {
  struct Case {
    const char* host;
    bool literal;
  };
  const Case cases[] = {
      {"127.0.0.1", true},    {"::1", true},         {"fe80::1", true},
      {"2001:db8::7", true},  {"::ffff:1.2.3.4", true}, {"localhost", false},
      {"pool.example", false}, {"1.2.3", false},      {"256.1.1.1", false},
      {"[::1]", false},       {"", false},           {"127.0.0.1 ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_ip_literal(c.host), c.literal) << "'" << c.host << "'";
}

TEST(NetResolve, LoopbackLiteralDetection) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},        {"127.255.0.9", true},   {"::1", true},
               {"::ffff:127.0.0.1", true}, {"0:0:0:0:0:0:0:1", true}, {"128.0.0.1", false},
               {"0.0.0.0", false},         {"::", false},           {"::ffff:10.0.0.1", false},
               {"10.0.0.1", false},        {"localhost", false},    {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_loopback_literal(c.host), c.loopback) << "'" << c.host << "'";
}

TEST(NetSocket, WaitAnyReportsEachSocketOnItsOwn) {
  int port = 0;
  SocketGuard listener(listen_tcp("127.0.0.1", 0, 4, &port));
  ASSERT_NE(listener.s, kNoSocket);
  static const std::atomic<int32_t> never{0};
  SocketGuard client;
  ASSERT_EQ(connect_any(addresses_of("127.0.0.1", port), never, &client.s), ConnectResult::kConnected);
  SocketGuard served(accept_client(listener.s, 2000));
  ASSERT_NE(served.s, kNoSocket);

  SocketWait waits[2];
  waits[0].s = served.s;
  waits[0].want_read = true;
  waits[1].s = client.s;
  waits[1].want_write = true;
  EXPECT_EQ(wait_any(waits, 2, 2000), 1);
  EXPECT_FALSE(waits[0].readable) << "nothing was sent yet";
  EXPECT_TRUE(waits[1].writable);

  ASSERT_EQ(send_some(client.s, "x", 1), 1);
  waits[1].want_write = false;
  EXPECT_EQ(wait_any(waits, 2, 2000), 1);
  EXPECT_TRUE(waits[0].readable);
  EXPECT_FALSE(waits[1].readable);

  char c;
  ASSERT_EQ(recv_some(served.s, &c, 1), 1);
  EXPECT_EQ(wait_any(waits, 2, 50), 0) << "timeout with nothing ready";
  shutdown_write(client.s);
  EXPECT_EQ(wait_any(waits, 2, 2000), 1);
  EXPECT_TRUE(waits[0].readable) << "end of stream counts as readable";
  EXPECT_EQ(recv_some(served.s, &c, 1), 0);
}

TEST(NetListen, FailuresSayWhyInTheSameWordsOnEverySystem) {
  int port = 0;
  SocketGuard first(listen_tcp("127.0.0.1", 0, 4, &port));
  ASSERT_NE(first.s, kNoSocket);
  std::string error = "stale";
  SocketGuard second(listen_tcp("127.0.0.1", port, 4, nullptr, &error));
  EXPECT_EQ(second.s, kNoSocket);
  EXPECT_EQ(error, "Address already in use");
  SocketGuard named(listen_tcp("localhost", 0, 4, nullptr, &error));
  EXPECT_EQ(named.s, kNoSocket) << "a listener takes numeric addresses only";
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace platform
