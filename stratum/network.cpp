#include "stratum/network.h"

namespace stratum {

NetworkRecord N{{}, 0, {kInvalidSocket, kInvalidSocket}, {0}};
SSL* g_ssl[2] = {nullptr, nullptr};
SSL_CTX* g_ssl_ctx = nullptr;
std::atomic<int32_t> g_slot{0};
char g_tls_ca_path[400] = "";
std::atomic<int32_t> g_stop{0};

}  // namespace stratum
