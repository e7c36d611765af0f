// The hashing benchmark: the real worker threads on a synthetic job.
#pragma once

namespace mining {

// Runs `threads` workers for about `seconds` (whole-second clock) and prints
// the hash count and rate on standard output. Returns the exit status (0).
int run_benchmark(int threads, double seconds);

}  // namespace mining
