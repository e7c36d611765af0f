#include "stratum/network.h"

namespace stratum {

NetworkRecord N;
SSL_CTX* g_ssl_ctx = nullptr;
char g_tls_ca_path[400] = "";
std::atomic<int32_t> g_stop{0};
PoolTimeouts g_timeouts;

std::string endpoint_label(const Endpoint& ep) {
  const std::string host = ep.host;
  const std::string port = std::to_string(ep.port);
  return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
}

}  // namespace stratum
