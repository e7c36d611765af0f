// The Stratum v1 handshake on a freshly opened connection: with version
// rolling asked for, mining.configure first (BIP 310); the subscribe (learn
// extranonce1 and the extranonce2 size); the authorize of one worker; then
// the opt-in extensions' requests (mining.suggest_difficulty,
// mining.extranonce.subscribe), whose replies the message reader gets. Runs
// on the thread that opened the connection, before any other thread uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mining/extranonce.h"
#include "stratum/connection.h"
#include "stratum/network.h"

namespace stratum {

// Notifications a reply waits behind at most; more fail the handshake.
inline constexpr size_t kMaxKeptNotifications = 32;

// What the pool assigned in its subscribe reply (and, with version rolling
// asked for, its configure reply).
struct Subscription {
  mining::Extranonce extranonce;
  uint32_t version_mask = 0;  // the rolling mask granted, 0 for none
};

// The Stratum extensions the miner uses, each off unless asked for, so the
// handshake stays the plain subscribe and authorize by default. Set from the
// command line or the configuration before any session starts.
struct PoolExtensions {
  // mining.configure before the subscribe, asking to roll the version bits
  // of mining::kVersionRollingRequest (BIP 310).
  bool version_rolling = false;
  // After the authorize: mining.suggest_difficulty with this (0: not sent).
  double suggest_difficulty = 0.0;
  // After the authorize: mining.extranonce.subscribe, so that pools that
  // change extranonce1 tell the miner.
  bool extranonce_subscribe = false;
};
extern PoolExtensions g_extensions;

// Request ids of the handshake and the requests after it; mining.submit
// ids start far above (stratum/submit_ledger.h).
inline constexpr int kConfigureId = 3;
inline constexpr int kSuggestDifficultyId = 4;
inline constexpr int kExtranonceSubscribeId = 5;

// The shortest decimal text that reads back as the same double (0.001,
// 16384, 1e-05), as a JSON number.
std::string json_number_text(double value);

// How the handshake waits: each reply must come within reply_timeout_ms;
// `endpoint` ("host:port") names the server in the messages; `stop`
// abandons the handshake.
struct HandshakeSettings {
  const char* endpoint = "";
  int reply_timeout_ms = 30000;
  const std::atomic<int32_t>* stop = &g_stop;
};

// Configures (when asked), subscribes and authorizes `user` with `password`
// on `conn`, then sends the extensions' requests. 1 on success
// (*sub, when given, then holds what the pool assigned), 0 otherwise, after
// printing why where there is something to say. Pools may send
// mining.set_difficulty and mining.notify before they answer a request: such
// lines are kept, in order, in *kept (or dropped when kept is null) for the
// message reader to handle first.
int do_subscribe_authorize(Connection& conn, const char* user, const char* password,
                           std::vector<std::string>* kept = nullptr, Subscription* sub = nullptr,
                           const HandshakeSettings& settings = {});

}  // namespace stratum
