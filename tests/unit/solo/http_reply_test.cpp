// The HTTP side of the node client against a local server that answers each
// request with canned bytes: lengths, chunks, refusals, and every bound.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "solo/rpc_client.h"
#include "stratum/network.h"

namespace solo {
namespace {

// Accepts connections and answers each request (read up to its empty line
// and body) with the next reply; "" closes the connection instead.
class CannedServer {
 public:
  explicit CannedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    // Port 0 lets the system pick a free port, which listen_tcp writes to port_. The listener must
    // be open before the thread starts, because run() uses it at once and the test reads port()
    // straight after construction.
    listener_ = platform::listen_tcp("127.0.0.1", 0, 4, &port_);
    thread_ = std::thread([this] { run(); });
  }
  ~CannedServer() {
    // The order matters: the flag ends the loops in run(), the join waits for the thread to leave
    // them, and only then can the listener be closed, since the thread may still be accepting on
    // it.
    done_.store(true);
    thread_.join();
    platform::close_socket(listener_);
  }
  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  void run() {
    size_t next = 0;
    while (!done_.load() && next < replies_.size()) {
      // The 200 ms limit on the accept lets the loop look at done_ again when no client comes, so
      // the destructor's join is not held up.
      platform::Socket s = platform::accept_client(listener_, 200);
      if (s == platform::kNoSocket) continue;
      ++accepted_;
      // Further requests on the same connection take the next replies, which is how keep-alive is
      // served. A client that closes makes read_request false, and the next reply is kept for the
      // next connection.
      while (next < replies_.size() && read_request(s)) {
        const std::string& reply = replies_[next++];
        // The empty reply is used up by the request that met it, so a client that connects again
        // gets the one after it.
        if (reply.empty()) break;
        size_t sent = 0;
        // A send may take only part of a large reply, so the loop goes on from the bytes already
        // sent. A full socket buffer is waited out; a client that hung up ends the loop.
        while (sent < reply.size()) {
          if (platform::wait_writable(s, 1000) <= 0) break;
          const long n = platform::send_some(s, reply.data() + sent, reply.size() - sent);
          if (n <= 0 && n != platform::kWouldBlock) break;
          if (n > 0) sent += static_cast<size_t>(n);
        }
      }
      // Held open a moment for a reply the client reads up to its end.
      for (int i = 0; i < 5 && !done_.load(); ++i) platform::wait_readable(s, 100);
      platform::close_socket(s);
    }
  }

  // Reads one request: its head, then Content-Length bytes.
  bool read_request(platform::Socket s) {
    // Lives for one request only, so bytes past its end are dropped. This relies on the client
    // waiting for each reply before it sends again.
    std::string got;
    // Until the empty line is seen this is the largest size_t, so the size check below cannot pass
    // on a partial head.
    size_t want = std::string::npos;
    for (int i = 0; i < 100 && !done_.load(); ++i) {
      if (platform::wait_readable(s, 100) <= 0) continue;
      char buf[4096];
      const long n = platform::recv_some(s, buf, sizeof buf);
      if (n == 0) return false;
      if (n < 0) continue;
      got.append(buf, static_cast<size_t>(n));
      const size_t head = got.find("\r\n\r\n");
      if (head != std::string::npos && want == std::string::npos) {
        const size_t at = got.find("Content-Length: ");
        // The name, colon and space take 16 characters, and stoul stops at the line's end. For a
        // post of "{}" this is the head, its 4 closing bytes and 2 more.
        want = head + 4 + (at != std::string::npos ? std::stoul(got.substr(at + 16)) : 0);
      }
      if (got.size() >= want) return true;
    }
    return false;
  }

  std::vector<std::string> replies_;
  platform::Socket listener_ = platform::kNoSocket;
  int port_ = 0;
  std::atomic<bool> done_{false};
  // Written by the server thread and read by the test's, hence atomic. It is raised before the
  // connection's first request is read, so a client holding a reply is already counted.
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

stratum::Endpoint local(int port) {
  stratum::Endpoint ep{};
  std::snprintf(ep.host, sizeof ep.host, "127.0.0.1");
  ep.port = port;
  ep.rpc = 1;
  return ep;
}

class HttpReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global, so they are set again before each test rather than left to whatever
    // ran earlier.
    g_node_settings = NodeSettings{std::string("u"), std::string("p"), std::string(), std::string()};
  }
  std::atomic<int32_t> stop_{0};
};

TEST_F(HttpReplies, EachFormAndEachBound) {
  std::string big_length = "HTTP/1.1 200 OK\r\nContent-Length: ";
  // One byte past the bound is announced and none is sent, so the refusal has to come from the
  // header alone.
  big_length += std::to_string(kMaxReplyBody + 1);
  big_length += "\r\n\r\n";
  std::string big_to_close = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  big_to_close.append(kMaxReplyBody + 1, 'x');
  std::string many_headers = "HTTP/1.1 200 OK\r\n";
  // The head is left without its closing empty line, so the client has to give up on the count of
  // lines and not on reaching the end.
  for (int i = 0; i < kMaxHeaderLines; ++i) {
    many_headers += "X-Filler: ";
    many_headers += std::to_string(i);
    many_headers += "\r\n";
  }
  const struct {
    const char* name;
    std::string reply;
    // kOk means a whole reply came, whatever its status, so 401 and 500 are kOk too. A missing
    // length is accepted for a 401 but loses a 200, unless the reply runs to the close. In the
    // chunked row 3 and 2 bytes join to "hello" and the ";x=y" is skipped; the nine-digit chunk
    // size is 68719476735, too wide for 32 bits.
    CallEnd end;
    int status;
    const char* body;
    const char* why;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", CallEnd::kOk, 200, "hello", ""},
      {"header names in any case", "HTTP/1.1 200 OK\r\ncontent-LENGTH:  2\r\n\r\nhi", CallEnd::kOk, 200, "hi", ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n",
       CallEnd::kOk, 200, "hello", ""},
      {"a refusal without a length", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"jsonrpc\"\r\n\r\n",
       CallEnd::kOk, 401, "", ""},
      {"an error with its body", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\n\r\n{}", CallEnd::kOk,
       500, "{}", ""},
      {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", CallEnd::kLost, 0, "", "a reply that is not HTTP"},
      {"a body to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\n\r\n{\"a\":1}",
       CallEnd::kOk, 200, "{\"a\":1}", ""},
      {"an HTTP/1.0 body to the close", "HTTP/1.0 200 OK\r\n\r\nhello", CallEnd::kOk, 200, "hello", ""},
      {"a refusal to the close", "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n", CallEnd::kOk, 401, "",
       ""},
      {"a body to the close past the bound", big_to_close, CallEnd::kLost, 0, "", "a reply larger than 32 MiB"},
      {"a result without a length", "HTTP/1.1 200 OK\r\n\r\n{}", CallEnd::kLost, 0, "",
       "a reply without Content-Length"},
      {"a length past the bound", big_length, CallEnd::kLost, 0, "", "a reply larger than 32 MiB"},
      {"a chunk past the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\n", CallEnd::kLost,
       0, "", "a reply larger than 32 MiB"},
      {"a malformed chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", CallEnd::kLost, 0, "",
       "a malformed chunk size"},
      {"too many header lines", many_headers, CallEnd::kLost, 0, "", "too many header lines"},
      {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", CallEnd::kLost, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own server and client, so a connection broken by one row cannot affect the
    // next.
    CannedServer server({c.reply});
    RpcClient client(local(server.port()), stop_);
    HttpReply reply;
    std::string why;
    const CallEnd end = client.post("{}", 3000, &reply, &why);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(why, c.why);
    // The reason is compared in each row, but the status and body only for a whole reply; their
    // values in the kLost rows are not looked at.
    if (end == CallEnd::kOk) {
      EXPECT_EQ(reply.status, c.status);
      EXPECT_EQ(reply.body, c.body);
    }
  }
}

TEST_F(HttpReplies, ASilentNodeTimesOut) {
  CannedServer server({std::string(1, '\0')});  // read, then never a whole reply
  RpcClient client(local(server.port()), stop_);
  HttpReply reply;
  std::string why;
  // The server holds the connection for up to 500 ms after its one byte, so the 300 ms limit runs
  // out while it is still open.
  EXPECT_EQ(client.post("{}", 300, &reply, &why), CallEnd::kTimedOut);
}

TEST_F(HttpReplies, KeepAliveCarriesTheNextCallAndAClosedOneIsOpenedAgain) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  // Two replies on the first connection, then it is closed at the third
  // request; the client opens a second one for it.
  CannedServer server({ok, ok, "", ok});
  RpcClient client(local(server.port()), stop_);
  for (int i = 0; i < 3; ++i) {
    HttpReply reply;
    std::string why;
    // The third call must succeed too, although its first request is answered by a close: the
    // client has to send it again within the same post.
    ASSERT_EQ(client.post("{}", 3000, &reply, &why), CallEnd::kOk) << i << ": " << why;
    EXPECT_EQ(reply.body, "ok");
  }
  EXPECT_EQ(server.accepted(), 2);
}

TEST_F(HttpReplies, NothingListeningIsNoConnect) {
  int port = 0;
  const platform::Socket probe = platform::listen_tcp("127.0.0.1", 0, 1, &port);
  // Opening and closing a listener yields a port number that was free a moment ago, so the
  // connection is refused.
  platform::close_socket(probe);
  RpcClient client(local(port), stop_);
  HttpReply reply;
  std::string why;
  EXPECT_EQ(client.post("{}", 1000, &reply, &why), CallEnd::kNoConnect);
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace solo
