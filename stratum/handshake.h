// The Stratum v1 handshake on a freshly opened connection: subscribe (learn
// extranonce1 and the extranonce2 size), then authorize one worker. Runs on
// the thread that opened the connection, before any other thread uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mining/extranonce.h"
#include "stratum/network.h"

namespace stratum {

// Notifications a reply waits behind at most; more fail the handshake.
inline constexpr size_t kMaxKeptNotifications = 32;

// What the pool assigned in its subscribe reply.
struct Subscription {
  mining::Extranonce extranonce;
};

// How the handshake waits: each reply must come within reply_timeout_ms;
// `endpoint` ("host:port") names the server in the messages; `stop`
// abandons the handshake.
struct HandshakeSettings {
  const char* endpoint = "";
  int reply_timeout_ms = 30000;
  const std::atomic<int32_t>* stop = &g_stop;
};

// Subscribes and authorizes `user` with `password` on `slot`. 1 on success
// (*sub, when given, then holds what the pool assigned), 0 otherwise, after
// printing why where there is something to say. Pools may send
// mining.set_difficulty and mining.notify before they answer a request: such
// lines are kept, in order, in *kept (or dropped when kept is null) for the
// message reader to handle first.
int do_subscribe_authorize(int slot, const char* user, const char* password,
                           std::vector<std::string>* kept = nullptr, Subscription* sub = nullptr,
                           const HandshakeSettings& settings = {});

}  // namespace stratum
