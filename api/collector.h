// Fills a MetricsSnapshot from the running miner: the counters of G, the
// session status record, the per-thread hash counters and the settings
// written before any thread started. Only atomics are read, and the job
// id's own short lock taken; never G.lock. API thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/history.h"
#include "api/snapshot.h"

namespace api {

// Hash rates over the last complete interval: a sample of the counters is
// kept when at least `interval_ms` passed since the previous one, and the
// rates are the differences between the last two samples. Until there is a
// second one, they are over the time from the first sample to the latest
// reading offered.
class RateSampler {
 public:
  explicit RateSampler(int64_t interval_ms) : interval_ms_(interval_ms) {}

  // Offers the counters as they are at `now_ms`; taken when the first one,
  // or when the interval has passed since the last one taken.
  void observe(int64_t now_ms, uint64_t total, const uint64_t* per_thread, size_t count);

  // Hashes per second between the last two samples (or the one sample and
  // the latest reading); 0 before any.
  double rate() const;
  double thread_rate(size_t index) const;
  bool empty() const { return samples_ == 0; }

 private:
  struct Sample {
    int64_t ms = 0;
    uint64_t total = 0;
    std::vector<uint64_t> per_thread;
  };
  // The pair the rates come from.
  const Sample& later() const { return samples_ < 2 ? latest_ : newer_; }
  const Sample& earlier() const { return samples_ < 2 ? newer_ : older_; }
  int64_t interval_ms_;
  int samples_ = 0;  // taken so far, counted up to 2
  Sample older_;
  Sample newer_;
  Sample latest_;  // the last reading offered, taken or not
};

class Collector {
 public:
  // The interval is the statistics interval (G.stats_interval, 10 s when unset).
  Collector();

  // Offers the hash counters to the sampler; call about every second. The
  // first sample is the start of the first session, when every counter was
  // 0; before it there is nothing to sample.
  void tick();
  // The figures as they are now.
  MetricsSnapshot collect();

 private:
  // The figures a fleet dashboard adds: windowed rates, servers, events.
  void collect_fleet(MetricsSnapshot& s) const;

  RateSampler sampler_;
  RateHistory history_;
};

}  // namespace api
