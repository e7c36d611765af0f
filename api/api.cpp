#include "api/api.h"

#include <cstdio>
#include <memory>

#include "api/collector.h"
#include "api/router.h"
#include "api/server.h"
#include "platform/net.h"

namespace api {

namespace {

// The running API: created once by start_api, never destroyed (the process
// ends with _exit while it serves).
struct Running {
  Collector collector;
  Server server;
  Running()
      : server([this](const Request& r) { return route(r, g_token, [this] { return collector.collect(); }); },
               [this] { collector.tick(); }) {}
};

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

int start_api() {
  if (g_listen.empty()) return 1;
  std::string host;
  int port = 0;
  if (!parse_listen_address(g_listen, &host, &port)) {
    std::fprintf(stderr, "error: --api expects HOST:PORT with an IP address as HOST, not '%s'\n", g_listen.c_str());
    return 0;
  }
  if (g_token.empty() && !platform::is_loopback_literal(host.c_str())) {
    std::fprintf(stderr,
                 "error: --api %s is reachable from other machines; give it a token with --api-token "
                 "(or VORNMINER_API_TOKEN), or listen on 127.0.0.1\n",
                 g_listen.c_str());
    return 0;
  }
  platform::ignore_sigpipe();
  static std::unique_ptr<Running> running;
  running = std::make_unique<Running>();
  std::string reason;
  if (!running->server.listen(host.c_str(), port, &reason)) {
    std::fprintf(stderr, "error: --api %s: cannot listen there (%s)\n", g_listen.c_str(), reason.c_str());
    return 0;
  }
  if (!running->server.start()) {
    std::fprintf(stderr, "error: --api %s: cannot start its thread\n", g_listen.c_str());
    return 0;
  }
  const bool v6 = host.find(':') != std::string::npos;
  std::fprintf(stderr, "[api] serving /metrics, /summary and /health on http://%s%s%s:%d/%s\n", v6 ? "[" : "",
               host.c_str(), v6 ? "]" : "", running->server.port(), g_token.empty() ? "" : " (token required)");
  return 1;
}

}  // namespace api
