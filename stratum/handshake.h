// The Stratum v1 handshake on a freshly opened connection: subscribe (learn
// extranonce1 and the extranonce2 size), then authorize one worker. Runs on
// the thread that opened the connection, before any other thread uses it.
#pragma once

#include <string>
#include <vector>

namespace stratum {

// Notifications a reply waits behind at most; more fail the handshake.
inline constexpr size_t kMaxKeptNotifications = 32;

// Subscribes and authorizes `user` with `password` on `slot`. 1 on success
// (g_en1b and g_en2_len then hold what the pool assigned), 0 otherwise, after
// printing why where there is something to say. Pools may send
// mining.set_difficulty and mining.notify before they answer a request: such
// lines are kept, in order, in *kept (or dropped when kept is null) for the
// message reader to handle first.
int do_subscribe_authorize(int slot, const char* user, const char* password,
                           std::vector<std::string>* kept = nullptr);

}  // namespace stratum
