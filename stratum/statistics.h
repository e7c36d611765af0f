// The statistics line the session prints every stats_interval seconds.
// Session thread only.
#pragma once

namespace stratum {

// Prints "[stats] hashrate=... accepted=... ..." with the rate since the
// previous line of this process (0.0 for the first one).
void print_stats();

}  // namespace stratum
