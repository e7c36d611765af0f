// The API's server: one thread of its own that waits on the listening
// socket and every connection with one poll, reads request heads, asks the
// handler for responses and writes them. It speaks HTTP/1.1, or the framing
// of one request per connection (the miner API of the cgminer family). It takes no lock that any other
// thread of the miner takes; the handler decides what it reads.
//
// Bounds: at most max_connections at once (a new one pushes out the one
// closest to its deadline), a request head of at most kMaxRequestHead bytes,
// and a deadline per connection: each request must have arrived whole, and
// its response been taken by the client, within request_timeout_ms of the
// connection opening or of the previous response. So neither an idle client
// nor one that sends a byte now and then holds a place for long.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/http.h"
#include "platform/net.h"

namespace api {

struct ServerLimits {
  int max_connections = 8;
  size_t max_head_bytes = kMaxRequestHead;
  int request_timeout_ms = 10000;
  // After an error response the connection reads and drops what the client
  // still sends for at most this long, so the client sees the response
  // instead of a reset.
  int linger_ms = 1000;
  // The longest the thread sleeps in one wait; the tick runs about this often.
  int tick_ms = 250;
};

// The other framing a Server speaks: one request per connection, whole when
// `complete` says so (or when the client ends its side), answered by
// `answer` with the bytes to send, after which the connection closes.
struct OneRequestPerConnection {
  std::function<bool(std::string_view received)> complete;
  std::function<std::string(std::string_view request)> answer;
};

class Server {
 public:
  using Handler = std::function<Response(const Request&)>;
  using Tick = std::function<void()>;

  // `tick`, when set, is called on the server thread about every tick_ms.
  explicit Server(Handler handler, Tick tick = {}, ServerLimits limits = {});
  // A server of the one-request framing; the same bounds, max_head_bytes
  // being the longest request.
  explicit Server(OneRequestPerConnection protocol, Tick tick = {}, ServerLimits limits = {});
  ~Server();  // stops the thread and closes every socket
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on the numeric address `ip` and `port` (0: a free port). False,
  // with the reason in *error, when that fails.
  bool listen(const char* ip, int port, std::string* error);
  int port() const { return port_; }

  // Starts the server thread. False when it cannot be created.
  bool start();
  // Stops the thread (within about tick_ms) and closes every socket.
  void stop();

 private:
  struct Connection;

  // The server thread: each pass closes the connections past their
  // deadline, waits on every socket at once, runs the tick when due, moves
  // the ready connections on and accepts new ones.
  void run();
  void close_expired(int64_t now);
  int wait_for_sockets(int64_t now);
  void tick_if_due(int64_t now);
  void serve_ready(int64_t now);
  void accept_new(int64_t now);
  // One connection's steps; false when it is to be closed.
  bool receive(Connection& c, int64_t now);
  bool answer(Connection& c, int64_t now);
  bool flush(Connection& c, int64_t now);
  void close_at(size_t i);

  // One request of the one-request framing, if it is whole; false when
  // the connection is to be closed.
  bool answer_one(Connection& c, int64_t now, bool ended);

  Handler handler_;
  OneRequestPerConnection one_;  // used when handler_ is empty
  Tick tick_;
  ServerLimits limits_;
  platform::Socket listener_ = platform::kNoSocket;
  int port_ = 0;
  std::atomic<int32_t> stop_{0};
  std::thread thread_;

  // Touched by the server thread only, while it runs.
  std::vector<std::unique_ptr<Connection>> conns_;
  std::vector<platform::SocketWait> waits_;  // [0] the listener, [1 + i] conns_[i]
  int64_t next_tick_ = 0;
  // The listener is left out of the waits until then (see accept_new).
  int64_t listen_again_ = 0;
};

}  // namespace api
