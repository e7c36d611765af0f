// The global mining state G: the current job and share target as the message
// reader publishes them, and the counters the workers and the reader report.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "mining/job.h"
#include "mining/targets.h"

namespace mining {

struct MiningState {
  // Guards whole copies of `job` and the pair share_target/share_diff; no
  // other lock is ever taken while it is held.
  std::mutex lock;
  // Written by the message reader (or the benchmark) under `lock`; workers
  // copy it out under `lock` when job_gen changes.
  Job job{};
  // Incremented once per published job, after the copy into `job` and the
  // unlock (release), so a worker that sees a new generation (acquire) copies
  // a job at least that new.
  std::atomic<int32_t> job_gen{0};
  // 1 once a job has been published in the current session.
  std::atomic<int32_t> has_job{0};
  // Under `lock`: written at session start, on mining.set_difficulty and by
  // the benchmark; workers copy the target once per pass.
  u256 share_target{};
  double share_diff = 0.0;
  // Hashes by all workers since the process started. 64-bit: a 32-bit count
  // wraps within seconds on a many-core machine. Workers add once per batch.
  std::atomic<uint64_t> hashes{0};
  // Pool verdicts counted by the message reader; block candidates by workers.
  std::atomic<uint32_t> accepted{0};
  std::atomic<uint32_t> rejected{0};
  std::atomic<uint32_t> stale{0};
  std::atomic<uint32_t> dup{0};
  std::atomic<uint32_t> blocks{0};
  // Blocks a node (solo mining) took or refused, counted by the session thread.
  std::atomic<uint32_t> blocks_accepted{0};
  std::atomic<uint32_t> blocks_rejected{0};
  // Seconds between statistics lines; set to 10 by the front end before any
  // thread starts, read by the session loop.
  int32_t stats_interval = 0;
};

extern MiningState G;

}  // namespace mining
