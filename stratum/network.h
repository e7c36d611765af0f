// The global network record N: the two configured servers, the settings of
// every connection, and the process-wide stop request. Connections
// themselves belong to whoever opened them (stratum/connection.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <openssl/types.h>

namespace stratum {

// One configured server.
struct Endpoint {
  char host[128];  // host name or IPv4/IPv6 literal, NUL-terminated
  int32_t port;
  int32_t tls;     // 0 plain TCP, nonzero TLS
};

struct NetworkRecord {
  // Slot 0 the primary, slot 1 the secondary. Filled by the front end (command
  // line, or the wizard's configuration) before any session thread starts.
  Endpoint ep[2]{};
  int32_t ep_count = 0;
};

extern NetworkRecord N;

// "host:port" for messages; an IPv6 address in brackets ("[::1]:3333").
std::string endpoint_label(const Endpoint& ep);

// How long the miner waits on a pool, in seconds. Set from the command line
// before any session starts; read by the session.
struct PoolTimeouts {
  int handshake_s = 30;       // for the TLS handshake, and for each reply to subscribe
                              // and authorize
  int silence_s = 180;        // for any line at all from a connected pool (real pools
                              // send a job at least every minute or two)
  int primary_check_s = 300;  // while on the secondary, how often the primary is tried
};
extern PoolTimeouts g_timeouts;

// The one TLS client context, created on the first TLS connection.
extern SSL_CTX* g_ssl_ctx;
// PEM CA bundle from --tls-ca; empty means the TLS library's default store.
extern char g_tls_ca_path[400];

// The stop request: only ever set to 1 (by the signal handler and the STOP
// command) and never cleared. Lock-free so a signal handler may store to it.
extern std::atomic<int32_t> g_stop;
static_assert(std::atomic<int32_t>::is_always_lock_free);

}  // namespace stratum
