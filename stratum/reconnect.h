// A pool's client.reconnect: the message reader records where the pool
// wants the miner to go and ends the session; the session thread takes the
// request, waits as asked and connects there.
#pragma once

#include <optional>
#include <string>

namespace stratum {

struct ReconnectRequest {
  bool same_server = true;  // no parameters: the server of the running session
  std::string host;
  int port = 0;
  int wait_s = 0;           // at most kMaxReconnectWait
};

// A pool may ask for a wait before the reconnect; longer ones are cut.
inline constexpr int kMaxReconnectWait = 600;

// Message reader: records the request (a later one replaces it).
void request_reconnect(const ReconnectRequest& request);

// Session thread: true while a request waits.
bool reconnect_requested();

// Session thread: takes the waiting request.
std::optional<ReconnectRequest> take_reconnect_request();

}  // namespace stratum
