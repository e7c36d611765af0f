// The mining run once the settings are known: connect with failover,
// handshake, message reader, workers, share submission, statistics, and
// reconnects, until a stop is requested. Runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "stratum/connection.h"

namespace stratum {

// Set by the RESTART command: the running session ends and connects again.
// Cleared when a session starts.
extern std::atomic<int32_t> g_restart_req;
// Set by the THREADS command (1..256): the session restarts its workers with
// that count when it differs from the running one. Cleared when acted on.
extern std::atomic<int32_t> g_want_threads;

// When this environment variable is set (to anything but the empty text),
// every move of the connection policy is printed as "[policy] old => new
// (why)".
inline constexpr const char* kDebugPolicyVariable = "VORNMINER_DEBUG_POLICY";

// Mines with `threads` workers and a starting share difficulty (0 or less:
// difficulty 1) until g_stop is set; returns only then.
void run_session(int threads, double difficulty);

// What one running session's message reader shares with the session thread.
// The session thread owns the connection and this record; the reader uses
// both until it returns, and the session thread joins it before either goes.
struct SessionLink {
  // The session's connection: read only by the reader, written only by the
  // session thread (which also shuts it down to end the reader).
  Connection& connection;
  // The server's "host:port", for messages.
  std::string label;
  // 1 while the connection is up; the reader clears it when the connection
  // ends. The session thread polls it.
  std::atomic<int32_t> alive{1};
  // Set by the reader when it ended the session because the pool sent no
  // line for --pool-timeout seconds.
  std::atomic<int32_t> went_silent{0};
};

// The message-reader thread body: first the notifications the handshake
// kept, then every line of the link's connection until it closes, or until
// --pool-timeout seconds passed without a job while the session has none, or
// without any line once it has one; then it clears link.alive.
void net_reader_fn(std::vector<std::string> kept, SessionLink& link);

}  // namespace stratum
