// One moment of the miner's figures, as plain values: what the monitoring
// API renders. The renderers are pure functions of this record; the
// collector (collector.h) fills it from the live state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace api {

// A histogram as Prometheus describes one: cumulative counts per upper bound.
struct HistogramSnapshot {
  std::vector<double> bounds;       // ascending upper bounds, without +Inf
  std::vector<uint64_t> cumulative; // observations <= bounds[i]; one more entry for +Inf
  double sum = 0.0;                 // of all observations
  uint64_t count() const { return cumulative.empty() ? 0 : cumulative.back(); }
};

struct MetricsSnapshot {
  // Build and engine: the version, the --engine name of what the workers
  // hash with ("ref", "evp" or a kernel name) and the scanning kernel
  // ("none" without one).
  std::string version;
  std::string engine;
  std::string kernel;

  double uptime_seconds = 0.0;
  uint64_t hashes = 0;                 // since the process started
  double hashrate = 0.0;               // over the last statistics interval
  std::vector<double> thread_hashrates;  // one per running thread, same interval
  int32_t threads = 0;                 // worker threads running now

  uint64_t accepted = 0;
  uint64_t rejected = 0;
  uint64_t stale = 0;
  uint64_t duplicate = 0;
  uint64_t blocks = 0;
  // Blocks a node took and refused (solo mining).
  uint64_t blocks_accepted = 0;
  uint64_t blocks_rejected = 0;
  uint64_t reconnects = 0;
  double share_difficulty = 0.0;

  // What was lost when the pool could not keep up: found shares dropped from
  // the full queue (and the block candidates among them), and submits the
  // ledger forgot at its bound, whose replies then count nothing.
  uint64_t shares_dropped = 0;
  uint64_t block_candidates_dropped = 0;
  uint64_t submits_forgotten = 0;

  // The pool connection in use, or the one last used (the primary before
  // the first), as host:port.
  std::string endpoint;
  bool tls = false;
  bool connected = false;

  bool has_job = false;
  std::string job_id;          // empty without a job
  double job_age_seconds = 0;  // meaningful with has_job only
  bool paused = false;

  HistogramSnapshot share_latency;
};

}  // namespace api
