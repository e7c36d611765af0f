// libFuzzer target for the API server's connection handling and its routes:
// one server with the real router behind a token and a fixed snapshot, at
// most two connections and short deadlines, runs on its own thread on
// 127.0.0.1 for the life of the fuzzer. An input is up to three clients'
// bytes, separated by 0xFF bytes. The clients connect in turn (a third
// pushes an older one out), each sends its bytes (pipelined requests, heads
// cut short, anything) and ends its side, and each reads the answers until
// the server closes. The answers must be whole HTTP responses (a status
// line, a Content-Length that the body matches), no more of them than the
// client's requests (a malformed one gets one refusal and the close), in
// their order: a response is served (200) only to a request that carried
// the token, and a request that asked to close is the last one answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "api/http.h"
#include "api/router.h"
#include "api/server.h"
#include "api/snapshot.h"

namespace {

constexpr const char* kToken = "fuzz-token";
constexpr int kMaxClients = 3;
constexpr int kReadLimitMs = 3000;  // far beyond the server's own deadlines below

api::Server& server() {
  static api::Server* const s = [] {
    api::ServerLimits limits;
    limits.max_connections = 2;
    limits.request_timeout_ms = 500;
    limits.linger_ms = 50;
    limits.tick_ms = 20;
    auto* made = new api::Server(
        [](const api::Request& r) {
          return api::route(r, kToken, [] {
            api::MetricsSnapshot snapshot;
            snapshot.version = "fuzz";
            return snapshot;
          });
        },
        {}, limits);
    std::string error;
    if (!made->listen("127.0.0.1", 0, &error) || !made->start()) std::abort();
    return made;
  }();
  return *s;
}

int connect_client(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) std::abort();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // libFuzzer's timer signal may interrupt the connect, which then goes on
  // by itself: wait for it.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    int error = errno;
    if (error == EINTR) {
      pollfd p{fd, POLLOUT, 0};
      while (poll(&p, 1, kReadLimitMs) < 0 && errno == EINTR) {
      }
      socklen_t len = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
    if (error != 0) {
      errno = error;
      std::perror("api_server_fuzz: connect to the server");
      std::abort();
    }
  }
  return fd;
}

// Closed with a reset once everything is read: thousands of clients a
// second would otherwise fill the loopback's ports with connections in
// TIME_WAIT.
void close_client(int fd) {
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd);
}

void send_all(int fd, std::string_view data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // pushed out, or refused: the server said so or closed
    sent += static_cast<size_t>(n);
  }
}

// Everything until the server closes (or the read limit).
std::string read_to_close(int fd) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLimitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) std::abort();  // the server kept a finished client open
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[8192];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

struct Answer {
  int status;
};

// The responses in `bytes`, each checked whole; traps on anything else.
std::vector<Answer> read_responses(std::string_view bytes) {
  std::vector<Answer> out;
  while (!bytes.empty()) {
    if (bytes.substr(0, 9) != "HTTP/1.1 " || bytes.size() < 12) __builtin_trap();
    const int status = std::atoi(std::string(bytes.substr(9, 3)).c_str());
    if (status < 200 || status > 599) __builtin_trap();
    const size_t head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string_view::npos) __builtin_trap();
    const std::string_view head = bytes.substr(0, head_end + 2);
    const size_t at = head.find("\r\nContent-Length: ");
    if (at == std::string_view::npos) __builtin_trap();
    const size_t length = std::strtoul(std::string(head.substr(at + 18)).c_str(), nullptr, 10);
    if (bytes.size() < head_end + 4 + length) __builtin_trap();  // a body cut short
    out.push_back({status});
    bytes.remove_prefix(head_end + 4 + length);
  }
  return out;
}

struct Sent {
  std::vector<api::Request> requests;  // the whole heads, in order
  bool ends_malformed = false;          // followed by something the server refuses
};

Sent requests_in(std::string_view bytes) {
  Sent sent;
  for (;;) {
    api::Request r;
    size_t used = 0;
    const api::ParseStatus status = api::parse_request(bytes, &r, &used, api::kMaxRequestHead);
    if (status == api::ParseStatus::kIncomplete) return sent;
    if (status != api::ParseStatus::kComplete) {
      sent.ends_malformed = true;
      return sent;
    }
    sent.requests.push_back(r);
    bytes.remove_prefix(used);
  }
}

// "Bearer <token>": the scheme in any letter case (as HTTP has it), one or
// more spaces, then the token exactly.
bool carries_token(const std::string& authorization) {
  if (authorization.size() < 7) return false;
  for (size_t i = 0; i < 6; ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != "bearer"[i]) return false;
  size_t at = 6;
  if (authorization[at] != ' ') return false;
  while (at < authorization.size() && authorization[at] == ' ') ++at;
  return authorization.compare(at, std::string::npos, kToken) == 0;
}

void check(const Sent& sent, const std::vector<Answer>& answers) {
  if (answers.size() > sent.requests.size() + (sent.ends_malformed ? 1 : 0)) __builtin_trap();
  for (size_t i = 0; i < answers.size(); ++i) {
    if (i == sent.requests.size()) {
      if (answers[i].status < 400) __builtin_trap();  // the refusal of the malformed rest
      continue;
    }
    const api::Request& r = sent.requests[i];
    // The status page itself carries no figures and is served to anyone;
    // everything else needs the token.
    const bool page = r.method == "GET" && r.path == "/";
    if (answers[i].status == 200 && !page && !carries_token(r.authorization)) __builtin_trap();
    if (r.close && i + 1 != answers.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int port = server().port();
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (static_cast<int>(parts.size()) < kMaxClients - 1) {
    const size_t cut = rest.find('\xff');
    if (cut == std::string_view::npos) break;
    parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 1);
  }
  parts.push_back(rest);

  std::vector<int> fds;
  for (size_t i = 0; i < parts.size(); ++i) fds.push_back(connect_client(port));
  for (size_t i = 0; i < parts.size(); ++i) {
    send_all(fds[i], parts[i]);
    shutdown(fds[i], SHUT_WR);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string got = read_to_close(fds[i]);
    close_client(fds[i]);
    check(requests_in(parts[i]), read_responses(got));
  }
  return 0;
}
