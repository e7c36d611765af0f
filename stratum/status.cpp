#include "stratum/status.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace stratum {

SessionStatus g_status;

void LatencyHistogram::record(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  size_t i = 0;
  while (i < kBounds.size() && seconds > kBounds[i]) ++i;
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  const double us = std::round(seconds * 1e6);
  sum_us_.fetch_add(us < 1.8e19 ? static_cast<uint64_t>(us) : 0, std::memory_order_relaxed);
}

double LatencyHistogram::sum_seconds() const {
  return static_cast<double>(sum_us_.load(std::memory_order_relaxed)) / 1e6;
}

SessionStatus::SessionStatus() : started_ms(platform::steady_ms()) {}

void SessionStatus::connected_to(int32_t slot_index, const Endpoint& ep) {
  {
    std::lock_guard<std::mutex> guard(endpoint_lock_);
    endpoint_ = ep;
    has_endpoint_ = true;
  }
  int64_t none = 0;
  first_session_ms.compare_exchange_strong(none, platform::steady_ms(), std::memory_order_relaxed);
  if (slot.load(std::memory_order_relaxed) >= 0) reconnects.fetch_add(1, std::memory_order_relaxed);
  slot.store(slot_index, std::memory_order_relaxed);
  connected.store(1, std::memory_order_relaxed);
}

bool SessionStatus::copy_endpoint(Endpoint* out) {
  std::lock_guard<std::mutex> guard(endpoint_lock_);
  if (has_endpoint_) *out = endpoint_;
  return has_endpoint_;
}

void SessionStatus::disconnected() {
  connected.store(0, std::memory_order_relaxed);
  job_arrived_ms.store(0, std::memory_order_relaxed);
  std::lock_guard<std::mutex> guard(job_id_lock_);
  job_id_[0] = '\0';
}

void SessionStatus::job_arrived(const char* job_id) {
  {
    std::lock_guard<std::mutex> guard(job_id_lock_);
    std::snprintf(job_id_, sizeof job_id_, "%s", job_id);
  }
  job_arrived_ms.store(platform::steady_ms(), std::memory_order_relaxed);
}

void SessionStatus::copy_job_id(char* out, size_t size) {
  if (size == 0) return;
  std::lock_guard<std::mutex> guard(job_id_lock_);
  std::snprintf(out, size, "%s", job_id_);
}

}  // namespace stratum
