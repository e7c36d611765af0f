// Hashes per worker thread, for the figures the monitoring API reports. The
// workers add to their own counter where they add to G.hashes; spawn_workers
// and stop_workers publish how many threads run. Read by the API thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace mining {

inline constexpr int kMaxWorkerThreads = 256;

// One counter per thread index, each on its own cache line so the workers'
// additions never contend. Counts persist across worker sets: index i keeps
// counting for whichever thread is number i. Relaxed: a count carries no
// other data, and a reader only needs some recent value.
struct alignas(64) ThreadHashes {
  std::atomic<uint64_t> hashes{0};
};
extern ThreadHashes g_thread_hashes[kMaxWorkerThreads];

// Adds to thread `index`'s counter (indexes beyond the table are not counted).
inline void count_thread_hashes(int index, uint64_t n) {
  if (index >= 0 && index < kMaxWorkerThreads)
    g_thread_hashes[index].hashes.fetch_add(n, std::memory_order_relaxed);
}

// Worker threads of the running set; 0 while none runs. Written by the
// thread that starts and stops sets, read by the API thread (relaxed).
extern std::atomic<int32_t> g_running_threads;

}  // namespace mining
