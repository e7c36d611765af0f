#include "api/history.h"

namespace api {

namespace {

double per_second(double later, double earlier, int64_t ms) {
  if (ms <= 0 || later < earlier) return 0.0;
  return (later - earlier) * 1000.0 / static_cast<double>(ms);
}

}  // namespace

void RateHistory::observe(const Reading& r) {
  latest_ = r;
  if (count_ > 0 && r.ms - at(count_ - 1).ms < kStepMs) return;
  if (count_ < kSamples) {
    ring_[(first_ + count_) % kSamples] = r;
    ++count_;
  } else {
    ring_[first_] = r;
    first_ = (first_ + 1) % kSamples;
  }
}

const RateHistory::Reading& RateHistory::base(int64_t window_ms) const {
  size_t i = count_;
  while (i-- > 0)
    if (latest_.ms - at(i).ms >= window_ms) return at(i);
  return at(0);
}

double RateHistory::hashrate(int64_t window_ms) const {
  if (count_ == 0) return 0.0;
  const Reading& from = base(window_ms);
  if (latest_.hashes < from.hashes) return 0.0;
  return per_second(static_cast<double>(latest_.hashes - from.hashes), 0.0, latest_.ms - from.ms);
}

double RateHistory::effective_hashrate(int64_t window_ms) const {
  if (count_ == 0) return 0.0;
  const Reading& from = base(window_ms);
  return per_second(latest_.difficulty, from.difficulty, latest_.ms - from.ms) * 4294967296.0;
}

std::vector<RatePoint> RateHistory::points() const {
  std::vector<RatePoint> out;
  if (count_ == 0) return out;
  out.reserve(count_);
  for (size_t i = 1; i < count_; ++i) {
    const Reading& a = at(i - 1);
    const Reading& b = at(i);
    const double rate = b.hashes < a.hashes ? 0.0 : per_second(static_cast<double>(b.hashes - a.hashes), 0.0, b.ms - a.ms);
    out.push_back({b.unix_seconds, rate});
  }
  // The step under way, once it is a second long: the chart reaches now.
  const Reading& last = at(count_ - 1);
  if (latest_.ms - last.ms >= 1000 && latest_.hashes >= last.hashes)
    out.push_back({latest_.unix_seconds,
                   per_second(static_cast<double>(latest_.hashes - last.hashes), 0.0, latest_.ms - last.ms)});
  return out;
}

}  // namespace api
