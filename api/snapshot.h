// One moment of the miner's figures, as plain values: what the monitoring
// API renders. The renderers are pure functions of this record; the
// collector (collector.h) fills it from the live state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stratum/events.h"

namespace api {

// A histogram as Prometheus describes one: cumulative counts per upper bound.
struct HistogramSnapshot {
  std::vector<double> bounds;       // ascending upper bounds, without +Inf
  std::vector<uint64_t> cumulative; // observations <= bounds[i]; one more entry for +Inf
  double sum = 0.0;                 // of all observations
  uint64_t count() const { return cumulative.empty() ? 0 : cumulative.back(); }
};

// One configured server as a dashboard sees it.
struct ServerSnapshot {
  std::string server;  // host:port
  bool tls = false;
  bool up = false;     // its session runs and has a fresh job
  bool live = false;   // the session runs on it (where a client.reconnect sent it, too)
  uint64_t attempts = 0;
  std::array<uint64_t, stratum::kFailureReasons> failures{};  // by stratum::FailureReason
  int64_t last_accepted_unix = 0;  // 0: no accepted share yet
  uint64_t accepted = 0;
  uint64_t rejected = 0;  // duplicates included
  uint64_t stale = 0;
  double accepted_difficulty = 0.0;
  HistogramSnapshot share_latency;
};

// One point of the hash-rate chart: the rate over the step before it.
struct RatePoint {
  int64_t unix_seconds = 0;
  double hashrate = 0.0;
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

  // The miner's own rate over 10 s, 1 min and 15 min, and the pool's view of
  // it (accepted difficulty x 2^32 per second) over 1 and 15 min; over the
  // time since the first session while that is shorter.
  double hashrate_10s = 0.0;
  double hashrate_1m = 0.0;
  double hashrate_15m = 0.0;
  double effective_1m = 0.0;
  double effective_15m = 0.0;
  double accepted_difficulty = 0.0;  // summed over every accepted share

  int64_t now_unix = 0;    // the wall clock when the snapshot was taken
  std::string worker;      // the worker name the pools are given
  int stats_interval = 0;  // seconds between statistics lines
  std::string system;      // the operating system's name
  std::vector<ServerSnapshot> servers;  // the configured ones, primary first
  uint64_t failovers = 0;
  uint64_t failbacks = 0;
  stratum::PolicyState policy_state = stratum::PolicyState::kReady;
  bool failing_over = false;  // the attempt or session under way is on the secondary
  std::vector<RatePoint> history;      // the last hour, oldest first
  std::vector<stratum::Event> events;  // the last ones, oldest first
  std::vector<std::pair<std::string, uint64_t>> refusals;  // refused shares by the pool's reason
};

}  // namespace api
