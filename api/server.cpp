#include "api/server.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace api {

namespace {

// Accepted per wake-up at most, so a flood of connections cannot starve
// the ones already open.
constexpr int kAcceptsPerWake = 16;
constexpr size_t kReadChunk = 4096;

}  // namespace

struct Server::Connection {
  enum class State { kReading, kWriting, kDraining };

  platform::Socket s = platform::kNoSocket;
  State state = State::kReading;
  std::string in;        // received and not yet answered
  std::string out;       // the response being written
  size_t sent = 0;       // bytes of `out` written
  bool close_after = false;
  int64_t deadline_ms = 0;
};

Server::Server(Handler handler, Tick tick, ServerLimits limits)
    : handler_(std::move(handler)), tick_(std::move(tick)), limits_(limits) {}

Server::Server(OneRequestPerConnection protocol, Tick tick, ServerLimits limits)
    : one_(std::move(protocol)), tick_(std::move(tick)), limits_(limits) {}

Server::~Server() {
  stop();
  platform::close_socket(listener_);
}

bool Server::listen(const char* ip, int port, std::string* error) {
  listener_ = platform::listen_tcp(ip, port, 16, &port_, error);
  if (listener_ == platform::kNoSocket) {
    if (error->empty()) *error = "not a usable address";
    return false;
  }
  if (!platform::set_blocking(listener_, false)) {
    *error = std::strerror(errno);
    platform::close_socket(listener_);
    listener_ = platform::kNoSocket;
    return false;
  }
  return true;
}

bool Server::start() {
  if (listener_ == platform::kNoSocket || thread_.joinable()) return false;
  stop_.store(0);
  try {
    thread_ = std::thread(&Server::run, this);
  } catch (...) {
    return false;
  }
  return true;
}

void Server::stop() {
  stop_.store(1);
  if (thread_.joinable()) thread_.join();
}

// Closes connection i; the ones after it move down one place.
void Server::close_at(size_t i) {
  platform::close_socket(conns_[i]->s);
  conns_.erase(conns_.begin() + static_cast<std::ptrdiff_t>(i));
}

// Writes what the socket takes now; after the whole response, a kept
// connection reads again with a new deadline, a closing one shuts its
// sending side and drains what the client still sends. False when the
// connection is to be closed at once.
bool Server::flush(Connection& c, int64_t now) {
  while (c.sent < c.out.size()) {
    const long n = platform::send_some(c.s, c.out.data() + c.sent, c.out.size() - c.sent);
    if (n == platform::kWouldBlock) return true;
    if (n <= 0) return false;
    c.sent += static_cast<size_t>(n);
  }
  c.out.clear();
  c.sent = 0;
  if (c.close_after) {
    platform::shutdown_write(c.s);
    c.in.clear();
    c.state = Connection::State::kDraining;
    c.deadline_ms = now + limits_.linger_ms;
  } else {
    c.state = Connection::State::kReading;
    c.deadline_ms = now + limits_.request_timeout_ms;
  }
  return true;
}

// Answers the requests in `in` that are whole, one response at a time: a
// pipelined request waits until the response before it is written. False
// when the connection is to be closed at once.
bool Server::answer(Connection& c, int64_t now) {
  if (!handler_) return answer_one(c, now, false);
  while (c.state == Connection::State::kReading) {
    Request request;
    size_t used = 0;
    const ParseStatus status = parse_request(c.in, &request, &used, limits_.max_head_bytes);
    if (status == ParseStatus::kIncomplete) return true;
    if (status == ParseStatus::kComplete) {
      c.in.erase(0, used);
      c.out = serialize_response(handler_(request), request.close);
      c.close_after = request.close;
    } else {
      const int code = status_of(status);
      c.out = serialize_response(text_response(code, reason_phrase(code)), true);
      c.close_after = true;
    }
    c.sent = 0;
    c.state = Connection::State::kWriting;
    if (!flush(c, now)) return false;
  }
  return true;
}

// With the request whole (or the client's side ended, or the limit
// reached), its answer is written and the connection closes after it.
bool Server::answer_one(Connection& c, int64_t now, bool ended) {
  if (c.state != Connection::State::kReading) return true;
  if (!ended && c.in.size() < limits_.max_head_bytes && !one_.complete(c.in)) return true;
  if (c.in.empty()) return false;
  c.out = one_.answer(std::string_view(c.in).substr(0, limits_.max_head_bytes));
  c.in.clear();
  c.close_after = true;
  c.sent = 0;
  c.state = Connection::State::kWriting;
  return flush(c, now);
}

// Reads what arrived; false when the connection is to be closed.
bool Server::receive(Connection& c, int64_t now) {
  char chunk[kReadChunk];
  const long n = platform::recv_some(c.s, chunk, sizeof chunk);
  if (n < 0) return n == platform::kWouldBlock;
  if (n == 0) {
    // The client ended its side: a one-request client may mean its request
    // is whole; answered, the connection stays only while the answer is
    // still being written.
    if (handler_ || c.state != Connection::State::kReading) return false;
    return answer_one(c, now, true) && c.state == Connection::State::kWriting;
  }
  if (c.state != Connection::State::kReading) return true;  // draining: dropped
  // Reads happen only while `in` holds less than one whole head, which is
  // below the limit, so `in` never grows past the limit plus a chunk.
  c.in.append(chunk, static_cast<size_t>(n));
  return answer(c, now);
}

void Server::close_expired(int64_t now) {
  for (size_t i = conns_.size(); i-- > 0;)
    if (now >= conns_[i]->deadline_ms) close_at(i);
}

// One wait on the listener (unless it is resting) and every connection, for
// what each one's state needs, until the next tick or the nearest deadline.
// The number of ready sockets, as platform::wait_any gives it.
int Server::wait_for_sockets(int64_t now) {
  waits_.assign(conns_.size() + 1, platform::SocketWait{});
  waits_[0].s = listener_;
  waits_[0].want_read = now >= listen_again_;
  int64_t wake = now + limits_.tick_ms;
  for (size_t i = 0; i < conns_.size(); ++i) {
    const Connection& c = *conns_[i];
    waits_[i + 1].s = c.s;
    waits_[i + 1].want_read = c.state != Connection::State::kWriting;
    waits_[i + 1].want_write = c.state == Connection::State::kWriting;
    if (c.deadline_ms < wake) wake = c.deadline_ms;
  }
  return platform::wait_any(waits_.data(), waits_.size(), static_cast<int>(wake > now ? wake - now : 0));
}

void Server::tick_if_due(int64_t now) {
  if (!tick_ || now < next_tick_) return;
  tick_();
  next_tick_ = now + limits_.tick_ms;
}

// Moves every connection the wait found ready one step on. Backwards, as
// indexes shift when one closes; the wait entries are 1 + the index.
void Server::serve_ready(int64_t now) {
  for (size_t i = conns_.size(); i-- > 0;) {
    Connection& c = *conns_[i];
    const platform::SocketWait& w = waits_[i + 1];
    bool keep = true;
    if (c.state == Connection::State::kWriting) {
      if (w.writable) keep = flush(c, now) && answer(c, now);
    } else if (w.readable) {
      keep = receive(c, now);
    }
    if (!keep) close_at(i);
  }
}

// Takes the connections waiting on a readable listener, a few per wake-up.
void Server::accept_new(int64_t now) {
  if (!waits_[0].want_read || !waits_[0].readable) return;
  for (int k = 0; k < kAcceptsPerWake; ++k) {
    const platform::Socket s = platform::accept_client(listener_, 0);
    if (s == platform::kNoSocket) {
      // While accept fails on a readable listener (out of descriptors, say),
      // the listener rests for a tick instead of waking the wait at once.
      if (k == 0) listen_again_ = now + limits_.tick_ms;
      return;
    }
    if (!platform::set_blocking(s, false)) {
      platform::close_socket(s);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->s = s;
    c->deadline_ms = now + limits_.request_timeout_ms;
    // A client usually sends its request with the connection: answered at
    // once, it no longer needs its place, and is the first to give it up.
    if (!receive(*c, now)) {
      platform::close_socket(s);
      continue;
    }
    if (static_cast<int>(conns_.size()) >= limits_.max_connections) {
      size_t oldest = 0;
      for (size_t i = 1; i < conns_.size(); ++i)
        if (conns_[i]->deadline_ms < conns_[oldest]->deadline_ms) oldest = i;
      close_at(oldest);
    }
    conns_.push_back(std::move(c));
  }
}

void Server::run() {
  while (!stop_.load(std::memory_order_relaxed)) {
    close_expired(platform::steady_ms());
    const int ready = wait_for_sockets(platform::steady_ms());
    const int64_t now = platform::steady_ms();
    tick_if_due(now);
    if (ready <= 0) continue;
    // Existing connections first, then new ones.
    serve_ready(now);
    accept_new(now);
  }
  for (const auto& c : conns_) platform::close_socket(c->s);
  conns_.clear();
}

}  // namespace api
