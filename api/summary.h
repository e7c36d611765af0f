// The JSON summary of a snapshot: what GET /summary returns. One object
// with the same figures as /metrics plus uptime, the endpoint, the job id
// and per-thread hash rates. A pure function of the snapshot.
#pragma once

#include <cstdint>
#include <string>

#include "api/snapshot.h"

namespace api {

std::string render_summary(const MetricsSnapshot& s);

// What the status page draws, GET /status: {"summary": the summary above,
// then the rates by window, the pool's view of the rate, the connection
// policy's state and whether the miner is on the secondary, the failovers,
// the configured servers, the chart's points of the last hour ([unix
// seconds, hashes per second]), the last events, the refused shares by
// reason, and the wall-clock time they are reckoned from ("now", unix
// seconds)}. `now_unix` is passed in so the text is a function of its
// arguments.
std::string render_status(const MetricsSnapshot& s, int64_t now_unix);

}  // namespace api
