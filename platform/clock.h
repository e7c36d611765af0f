// Sleeping and whole-second wall-clock time, as the miner's loops use them.
#pragma once

#include <cstdint>

namespace platform {

void sleep_ms(unsigned ms);
void sleep_us(unsigned us);

// Wall-clock time in whole seconds since the epoch.
int64_t now_seconds();
// Wall-clock time in milliseconds since the epoch.
int64_t now_unix_ms();

// Milliseconds on a clock that never goes back (for deadlines and intervals).
int64_t steady_ms();

// The same clock in nanoseconds, for short measurements.
int64_t steady_ns();

}  // namespace platform
