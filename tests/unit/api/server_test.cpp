// The server thread over real loopback sockets: keep-alive and pipelining,
// refusals and the close after them, the per-connection deadline against
// idle and slow clients, and the connection limit. Short limits keep the
// waits small; every wait is bounded.
#include "api/server.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"

namespace api {
namespace {

using Clock = std::chrono::steady_clock;

// Answers every request with its own path.
Response echo(const Request& r) {
  Response out;
  out.body = r.method + " " + r.path;
  return out;
}

class Client {
 public:
  explicit Client(int port) {
    static const std::atomic<int32_t> never{0};
    const std::vector<platform::NetAddress> to = platform::resolve("127.0.0.1", port);
    if (platform::connect_any(to, never, &s_) != platform::ConnectResult::kConnected) s_ = platform::kNoSocket;
  }
  ~Client() { platform::close_socket(s_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool ok() const { return s_ != platform::kNoSocket; }
  // Ends the sending side; the server may still answer.
  void end() { platform::shutdown_write(s_); }

  // False once the server has closed (a write may then fail).
  bool send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const long n = platform::send_some(s_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until `want` bytes arrived, the server closed, or `ms` passed.
  std::string read(size_t want, int ms = 5000) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && Clock::now() < deadline) {
      if (platform::wait_readable(s_, 50) != 1) continue;
      char buf[4096];
      const long n = platform::recv_some(s_, buf, sizeof buf);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // Everything until the server closes, within `ms`.
  std::string read_to_end(int ms = 5000) { return read(SIZE_MAX, ms); }
  bool closed() const { return closed_; }

  // Whether the server closed the connection within `ms`, reading and
  // dropping anything it still sends.
  bool closed_within(int ms) {
    read_to_end(ms);
    return closed_;
  }

 private:
  platform::Socket s_ = platform::kNoSocket;
  bool closed_ = false;
};

std::string response_for(const std::string& body, bool close) {
  Response r;
  r.body = body;
  return serialize_response(r, close);
}

class ServerTest : public ::testing::Test {
 protected:
  void start(ServerLimits limits = {}) {
    server_ = std::make_unique<Server>(echo, [this] { ticks_.fetch_add(1); }, limits);
    std::string error;
    ASSERT_TRUE(server_->listen("127.0.0.1", 0, &error)) << error;
    ASSERT_TRUE(server_->start());
  }
  int port() const { return server_->port(); }

  std::unique_ptr<Server> server_;
  std::atomic<int> ticks_{0};
};

TEST_F(ServerTest, KeepsTheConnectionAndAnswersPipelinedRequestsInOrder) {
  start();
  Client c(port());
  ASSERT_TRUE(c.ok());
  const std::string first = response_for("GET /a", false);
  const std::string second = response_for("GET /b", false);
  ASSERT_TRUE(c.send("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(c.read(first.size() + second.size()), first + second);
  // Sent in pieces: the head is answered once it is whole.
  ASSERT_TRUE(c.send("GET /c HT"));
  ASSERT_TRUE(c.send("TP/1.1\r\nHost: x\r\n"));
  ASSERT_TRUE(c.send("\r\n"));
  const std::string third = response_for("GET /c", false);
  EXPECT_EQ(c.read(third.size()), third);
  ASSERT_TRUE(c.send("GET /d HTTP/1.1\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(c.read_to_end(), response_for("GET /d", true));
  EXPECT_TRUE(c.closed());
}

TEST_F(ServerTest, RefusesBadRequestsWithTheirStatusAndCloses) {
  start();
  const struct {
    const char* name;
    std::string bytes;
    const char* status_line;
  } cases[] = {
      {"garbage", std::string("\x00\xff\x16\x03garbage\r\n\r\n", 13), "HTTP/1.1 400 Bad Request\r\n"},
      {"huge_request_line", "GET /" + std::string(64 * 1024, 'x'), "HTTP/1.1 414 URI Too Long\r\n"},
      {"huge_fields", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"body", "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 413 Content Too Large\r\n"},
      {"version", "GET / HTTP/3.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
  };
  for (const auto& c : cases) {
    Client client(port());
    ASSERT_TRUE(client.ok()) << c.name;
    client.send(c.bytes);  // may fail part-way once the server has answered
    const std::string reply = client.read_to_end();
    EXPECT_EQ(reply.substr(0, std::string(c.status_line).size()), c.status_line) << c.name << ": " << reply;
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << c.name;
    EXPECT_TRUE(client.closed()) << c.name;
  }
  // Still serving afterwards.
  Client after(port());
  ASSERT_TRUE(after.send("GET /ok HTTP/1.1\r\n\r\n"));
  const std::string ok = response_for("GET /ok", false);
  EXPECT_EQ(after.read(ok.size()), ok);
}

TEST_F(ServerTest, DeadlineClosesIdleAndSlowClientsButNotBusyOnes) {
  ServerLimits limits;
  limits.request_timeout_ms = 400;
  limits.tick_ms = 50;
  start(limits);
  Client idle(port());
  Client slow(port());
  Client busy(port());
  ASSERT_TRUE(idle.ok() && slow.ok() && busy.ok());
  const std::string answer = response_for("GET /x", false);
  const auto start_time = Clock::now();
  // For 1.5 s, well past the deadline: the slow client sends one byte of a
  // head about every 50 ms, the busy one a whole request about every 100 ms.
  const std::string head = "GET /x HTTP/1.1\r\nX-Filler: " + std::string(200, 'f');
  bool slow_closed = false;
  for (size_t step = 0; Clock::now() - start_time < std::chrono::milliseconds(1500); ++step) {
    if (!slow_closed && !slow.send(head.substr(step % head.size(), 1))) slow_closed = true;
    if (step % 2 == 0) {
      ASSERT_TRUE(busy.send("GET /x HTTP/1.1\r\n\r\n"));
      ASSERT_EQ(busy.read(answer.size()), answer) << "busy client at step " << step;
    }
    if (!slow_closed) slow_closed = slow.read(1, 50).size() > 0 || slow.closed();
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(slow_closed) << "a head sent a byte at a time outlived the deadline";
  EXPECT_TRUE(idle.closed_within(2000)) << "an idle connection outlived the deadline";
  ASSERT_TRUE(busy.send("GET /x HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(busy.read(answer.size()), answer) << "answered requests renew the deadline";
  EXPECT_GT(ticks_.load(), 0);
}

TEST_F(ServerTest, FullServerPushesOutTheConnectionClosestToItsDeadline) {
  ServerLimits limits;
  limits.max_connections = 2;
  start(limits);
  Client oldest(port());
  ASSERT_TRUE(oldest.ok());
  ASSERT_TRUE(oldest.send("GET /o"));  // a head begun, never finished
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Client second(port());
  ASSERT_TRUE(second.ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Client third(port());
  ASSERT_TRUE(third.send("GET /t HTTP/1.1\r\n\r\n"));
  const std::string answer = response_for("GET /t", false);
  EXPECT_EQ(third.read(answer.size()), answer);
  EXPECT_TRUE(oldest.closed_within(2000));
  ASSERT_TRUE(second.send("GET /s HTTP/1.1\r\n\r\n"));
  const std::string second_answer = response_for("GET /s", false);
  EXPECT_EQ(second.read(second_answer.size()), second_answer) << "the newer connection was kept";
}

TEST_F(ServerTest, ListenFailureSaysWhy) {
  start();
  Server other(echo);
  std::string error;
  EXPECT_FALSE(other.listen("127.0.0.1", port(), &error));
  EXPECT_EQ(error, "Address already in use");
  EXPECT_FALSE(other.start()) << "no thread without a listening socket";
}

}  // namespace
}  // namespace api

namespace api {
namespace {

// The one-request framing: a request is whole when it says "!" at its end
// or when the client ends its side; the answer is the request reversed.
class OneRequestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerLimits limits;
    limits.request_timeout_ms = 400;
    limits.max_head_bytes = 64;
    OneRequestPerConnection protocol{
        [](std::string_view in) { return !in.empty() && in.back() == '!'; },
        [](std::string_view in) { return std::string(in.rbegin(), in.rend()) + std::string(1, '\0'); }};
    server_ = std::make_unique<Server>(std::move(protocol), Server::Tick(), limits);
    std::string error;
    ASSERT_TRUE(server_->listen("127.0.0.1", 0, &error)) << error;
    ASSERT_TRUE(server_->start());
  }
  std::unique_ptr<Server> server_;
};

TEST_F(OneRequestServerTest, AnswersOnceThenCloses) {
  Client whole(server_->port());
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(whole.send("ab"));
  ASSERT_TRUE(whole.send("c!"));
  EXPECT_EQ(whole.read_to_end(), std::string("!cba") + std::string(1, '\0'));
  EXPECT_TRUE(whole.closed()) << "one request per connection";
}

TEST_F(OneRequestServerTest, LimitEndAndDeadline) {
  Client longer(server_->port());
  ASSERT_TRUE(longer.send(std::string(100, 'x')));
  const std::string answer = longer.read_to_end();
  EXPECT_EQ(answer.size(), 65u) << "the request is cut at the limit and answered";
  EXPECT_TRUE(longer.closed());

  // A client that ends its side has said its whole request.
  Client ended(server_->port());
  ASSERT_TRUE(ended.send("xy"));
  ended.end();
  EXPECT_EQ(ended.read_to_end(), std::string("yx") + std::string(1, '\0'));

  // An idle client is closed at its deadline without an answer.
  Client idle(server_->port());
  ASSERT_TRUE(idle.send("half"));
  EXPECT_EQ(idle.read_to_end(3000), "");
  EXPECT_TRUE(idle.closed());
}

}  // namespace
}  // namespace api
