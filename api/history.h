// The hash counters and the accepted difficulty sampled every 10 s over the
// last hour: the rates over 10 s, 1 min and 15 min, the pool's view of the
// rate, and the points of the status page's chart, so that the page has the
// history the moment it opens. API threads only, under the caller's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/snapshot.h"

namespace api {

class RateHistory {
 public:
  static constexpr int64_t kStepMs = 10000;
  // One hour of steps, and the sample an hour's first step starts from.
  static constexpr size_t kSamples = 361;

  struct Reading {
    int64_t ms = 0;            // steady clock
    int64_t unix_seconds = 0;  // wall clock
    uint64_t hashes = 0;
    double difficulty = 0.0;   // accepted difficulty summed
  };

  // Offers the counters at r.ms: kept when it is the first or a step has
  // passed since the last one kept; always the latest reading.
  void observe(const Reading& r);

  // Hashes per second from the newest kept sample at least `window_ms`
  // before the latest reading (the oldest kept one when none is that old)
  // to the latest reading; 0 before two readings.
  double hashrate(int64_t window_ms) const;
  // The same for the accepted difficulty, times 2^32: hashes the pool credits.
  double effective_hashrate(int64_t window_ms) const;
  // The rate over each step kept, oldest first, and over the step under way
  // once it is a second long.
  std::vector<RatePoint> points() const;

  bool empty() const { return count_ == 0; }

 private:
  const Reading& at(size_t i) const { return ring_[(first_ + i) % kSamples]; }  // i-th oldest kept
  const Reading& base(int64_t window_ms) const;

  Reading ring_[kSamples];
  size_t first_ = 0;
  size_t count_ = 0;
  Reading latest_;
};

}  // namespace api
