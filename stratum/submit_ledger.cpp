#include "stratum/submit_ledger.h"

#include <algorithm>
#include <utility>

namespace stratum {

SubmitLedger g_submits;

int64_t SubmitLedger::next_id() {
  std::lock_guard<std::mutex> guard(lock_);
  return next_++;
}

void SubmitLedger::sent(PendingSubmit submit) {
  std::lock_guard<std::mutex> guard(lock_);
  if (open_.size() >= kMaxPending) {
    open_.pop_front();
    ++forgotten_;
    forgotten_total_.fetch_add(1, std::memory_order_relaxed);
  }
  open_.push_back(std::move(submit));
}

std::optional<PendingSubmit> SubmitLedger::answered(int64_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  // Ids go out in increasing order, so the open ones are sorted.
  const auto it = std::lower_bound(open_.begin(), open_.end(), id,
                                   [](const PendingSubmit& p, int64_t want) { return p.id < want; });
  if (it == open_.end() || it->id != id) return std::nullopt;
  PendingSubmit found = std::move(*it);
  open_.erase(it);
  ++answered_;
  return found;
}

void SubmitLedger::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  open_.clear();
}

uint64_t SubmitLedger::answered_total() {
  std::lock_guard<std::mutex> guard(lock_);
  return answered_;
}

uint64_t SubmitLedger::take_forgotten() {
  std::lock_guard<std::mutex> guard(lock_);
  const uint64_t n = forgotten_;
  forgotten_ = 0;
  return n;
}

size_t SubmitLedger::pending() {
  std::lock_guard<std::mutex> guard(lock_);
  return open_.size();
}

}  // namespace stratum
