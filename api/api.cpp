#include "api/api.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "api/collector.h"
#include "api/miner_api.h"
#include "api/router.h"
#include "api/server.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace api {

namespace {

// The figures both listeners read, each on its own thread: one collector,
// its history kept once, behind a lock only the API threads take.
struct SharedCollector {
  std::mutex lock;
  Collector collector;
  MetricsSnapshot collect() {
    std::lock_guard<std::mutex> guard(lock);
    return collector.collect();
  }
  void tick() {
    std::lock_guard<std::mutex> guard(lock);
    collector.tick();
  }
};

// The running API: created once by start_api, never destroyed (the process
// ends with _exit while it serves). The HTTP server ticks the collector; the
// miner API does when it runs alone.
struct Running {
  SharedCollector figures;
  Server http;
  Server miner;
  explicit Running(bool miner_ticks)
      : http([this](const Request& r) { return route(r, g_token, [this] { return figures.collect(); }); },
             [this] { figures.tick(); }),
        miner(OneRequestPerConnection{miner_request_complete,
                                      [this](std::string_view request) {
                                        return answer_miner_request(
                                            request, [this] { return figures.collect(); }, platform::now_seconds());
                                      }},
              miner_ticks ? Server::Tick([this] { figures.tick(); }) : Server::Tick()) {}
};

// Listens on `host`:`port` and starts the server's thread; false after
// saying why. `option` names the setting in the message.
bool serve(Server& server, const char* option, const std::string& text, const std::string& host, int port) {
  std::string reason;
  if (!server.listen(host.c_str(), port, &reason)) {
    std::fprintf(stderr, "error: %s %s: cannot listen there (%s)\n", option, text.c_str(), reason.c_str());
    return false;
  }
  if (!server.start()) {
    std::fprintf(stderr, "error: %s %s: cannot start its thread\n", option, text.c_str());
    return false;
  }
  return true;
}

std::string url_host(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

bool parse_listen_address(const std::string& text, std::string* host, int* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size() || text.size() - colon - 1 > 5) return false;
  int value = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > 65535) return false;
  std::string h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || !platform::is_ip_literal(h.c_str())) return false;
  *host = h;
  *port = value;
  return true;
}

bool parse_miner_listen_address(const std::string& text, std::string* host, int* port) {
  if (parse_listen_address(text, host, port)) return true;
  std::string h = text;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || !platform::is_ip_literal(h.c_str())) return false;
  *host = h;
  *port = kMinerApiPort;
  return true;
}

int start_api() {
  if (g_listen.empty() && g_miner_listen.empty()) return 1;
  std::string host, miner_host;
  int port = 0, miner_port = 0;
  if (!g_miner_listen.empty() && !parse_miner_listen_address(g_miner_listen, &miner_host, &miner_port)) {
    std::fprintf(stderr, "error: --api-miner expects HOST:PORT (or HOST, for port %d) with an IP address as HOST, not '%s'\n",
                 kMinerApiPort, g_miner_listen.c_str());
    return 0;
  }
  if (!miner_host.empty() && !platform::is_loopback_literal(miner_host.c_str())) {
    // The protocol has no credentials to ask for: answering other machines
    // would hand the figures and the worker name to anyone on the network.
    std::fprintf(stderr,
                 "error: --api-miner %s is reachable from other machines and its protocol has no token; "
                 "listen on 127.0.0.1 (and forward the port where it is needed)\n",
                 g_miner_listen.c_str());
    return 0;
  }
  if (!g_listen.empty() && !parse_listen_address(g_listen, &host, &port)) {
    std::fprintf(stderr, "error: --api expects HOST:PORT with an IP address as HOST, not '%s'\n", g_listen.c_str());
    return 0;
  }
  if (!g_listen.empty() && g_token.empty() && !platform::is_loopback_literal(host.c_str())) {
    std::fprintf(stderr,
                 "error: --api %s is reachable from other machines; give it a token with --api-token "
                 "(or VORNMINER_API_TOKEN), or listen on 127.0.0.1\n",
                 g_listen.c_str());
    return 0;
  }
  platform::ignore_sigpipe();
  static std::unique_ptr<Running> running;
  running = std::make_unique<Running>(g_listen.empty());
  if (!g_listen.empty()) {
    if (!serve(running->http, "--api", g_listen, host, port)) return 0;
    std::fprintf(stderr, "[api] serving /metrics, /summary and /health on http://%s:%d/%s\n", url_host(host).c_str(),
                 running->http.port(), g_token.empty() ? "" : " (token required)");
  }
  if (!g_miner_listen.empty()) {
    if (!serve(running->miner, "--api-miner", g_miner_listen, miner_host, miner_port)) return 0;
    std::fprintf(stderr, "[api] miner API (version, summary, pools, devs, stats, config) on %s:%d\n",
                 url_host(miner_host).c_str(), running->miner.port());
  }
  return 1;
}

}  // namespace api
