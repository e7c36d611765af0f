// One fixed snapshot the renderer tests share: every figure set to a value
// that shows in the output, and label values that need escaping.
#pragma once

#include "api/snapshot.h"

namespace api {

inline MetricsSnapshot known_snapshot() {
  MetricsSnapshot s;
  s.version = "1.1.0";
  s.engine = "avx2";
  s.kernel = "avx2";
  s.uptime_seconds = 125.5;
  s.hashes = 18446744073709551615ull;  // the largest count: no rounding through double
  s.hashrate = 1234567.25;
  s.thread_hashrates = {617283.5, 617283.75};
  s.threads = 2;
  s.accepted = 12;
  s.rejected = 3;
  s.stale = 2;
  s.duplicate = 1;
  s.blocks = 4;
  s.blocks_accepted = 3;
  s.blocks_rejected = 1;
  s.reconnects = 5;
  s.share_difficulty = 0.0005;
  s.shares_dropped = 9;
  s.block_candidates_dropped = 6;
  s.submits_forgotten = 8;
  s.endpoint = "po\"ol\\a\nb:3333";
  s.tls = true;
  s.connected = true;
  s.has_job = true;
  s.job_id = "j\"1";
  s.job_age_seconds = 7.25;
  s.paused = false;
  s.share_latency.bounds = {0.01, 0.1, 1};
  s.share_latency.cumulative = {1, 3, 6, 7};
  s.share_latency.sum = 12.5;
  return s;
}

}  // namespace api
