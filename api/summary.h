// The JSON summary of a snapshot: what GET /summary returns. One object
// with the same figures as /metrics plus uptime, the endpoint, the job id
// and per-thread hash rates. A pure function of the snapshot.
#pragma once

#include <string>

#include "api/snapshot.h"

namespace api {

std::string render_summary(const MetricsSnapshot& s);

}  // namespace api
