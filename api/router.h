// The API's routes: GET /metrics, /summary, /health and /status, behind an
// optional bearer token, and the status page at GET /, which holds no data
// and is served without it. Pure apart from the snapshot it asks for. API thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "api/http.h"
#include "api/snapshot.h"

namespace api {

// A job older than this makes /health report the miner unhealthy: pools send
// new work at least every minute or two.
inline constexpr double kMaxHealthyJobAgeSeconds = 180.0;

struct Health {
  bool ok = false;
  std::string reason;  // "ok", or why not
};

// Healthy: connected, with a job younger than kMaxHealthyJobAgeSeconds, and
// not paused.
Health health_of(const MetricsSnapshot& s);

// Whether `presented` equals `expected`. Every byte of `expected` is looked
// at whatever `presented` holds, so the time taken does not tell how much of
// a guess was right.
bool token_matches(std::string_view presented, std::string_view expected);

using SnapshotSource = std::function<MetricsSnapshot()>;

// The response to one request. GET / is the status page, token or not.
// Otherwise, with a non-empty `token`, a request without
// "Authorization: Bearer <token>" gets 401 before anything else is looked
// at; then anything but GET gets 405, an unknown path 404. `snapshot` is
// called once for a served route and not at all otherwise.
Response route(const Request& request, std::string_view token, const SnapshotSource& snapshot);

}  // namespace api
