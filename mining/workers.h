// The worker threads: each takes a private copy of the current job, walks its
// own stretch of the nonce space, and hands shares to the found-share queue.
// Threads: the workers themselves; the session (or benchmark) thread starts
// and stops a set; the control console writes g_paused.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "mining/worker.h"

namespace mining {

// 1 tells every worker of the running set to finish. Cleared by
// spawn_workers, set by whoever stops the set.
extern std::atomic<int32_t> t_stop;
// 1 makes every worker idle without losing its place (PAUSE/RESUME).
extern std::atomic<int32_t> g_paused;
// Nonzero pins worker i >= 1 to logical CPU i mod the CPU count. Off unless
// --affinity is given; written before any worker starts.
extern int g_affinity;

// i * floor(2^32 / n) in 32-bit arithmetic: thread i's first nonce.
uint32_t start_nonce(int i, int n);

// One running worker set. The records are allocated before the threads start
// and do not move while they run.
struct WorkerSet {
  std::unique_ptr<Worker[]> records;
  std::vector<std::thread> threads;
  int count() const { return static_cast<int>(threads.size()); }
};

// Clears t_stop and starts n (>= 1) threads on worker_fn, in index order.
// Thread i owns the nonces [start_nonce(i, n), start_nonce(i + 1, n)), the
// last one up to 0xFFFFFFFF. Extranonce2 counters start past every value an
// earlier set of this process reached, so a replacement set never repeats
// its predecessor's work on the same job.
WorkerSet spawn_workers(int n);

// Sets t_stop, joins every thread and releases the set.
void stop_workers(WorkerSet& set);

// The thread body.
void worker_fn(Worker& record);

}  // namespace mining
