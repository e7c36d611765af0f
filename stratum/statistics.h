// The statistics line the session prints every stats_interval seconds.
// Session thread only.
#pragma once

#include <cstdint>

namespace stratum {

// Prints "[stats] hashrate=... accepted=... ..." with the rate since the
// previous line of this process; the first line's rate is over the time
// since the first session started.
void print_stats();

// The hash rate of `hashes` counted between `since_ms` and `now_ms`
// (milliseconds); 0 without a positive span.
double rate_since(uint64_t hashes, int64_t since_ms, int64_t now_ms);

}  // namespace stratum
