#include "mining/found_share.h"

#include <cstring>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "platform/clock.h"

namespace mining {

FoundShareQueue g_found_shares;

void FoundShareQueue::count_drop(uint64_t shares, uint64_t blocks) {
  dropped_ += shares;
  dropped_total_.fetch_add(shares, std::memory_order_relaxed);
  if (blocks) {
    dropped_blocks_ += blocks;
    dropped_blocks_total_.fetch_add(blocks, std::memory_order_relaxed);
  }
}

// Stored only when they change: every worker reads them once per batch, and
// a store on each push and pop would take their cache line away each time.
void FoundShareQueue::update_flags() {
  const size_t total = ordinary_.size() + blocks_.size();
  const bool shares = total >= kCapacity;
  const bool blocks = shares && ordinary_.empty() && blocks_.size() >= kBlockLimit;
  if (full_for_shares_.load(std::memory_order_relaxed) != shares)
    full_for_shares_.store(shares, std::memory_order_relaxed);
  if (full_for_blocks_.load(std::memory_order_relaxed) != blocks)
    full_for_blocks_.store(blocks, std::memory_order_relaxed);
}

void FoundShareQueue::push_one(const FoundShare& share) {
  if (ordinary_.size() + blocks_.size() >= kCapacity) {
    if (!ordinary_.empty()) {
      ordinary_.pop_front();
      count_drop(1, 0);
    } else if (!share.block) {
      count_drop(1, 0);  // full of block candidates: the new ordinary share is the one to go
      return;
    } else if (blocks_.size() >= kBlockLimit) {
      blocks_.pop_front();
      count_drop(1, 1);
    }
    // else: a block candidate is queued beyond the capacity
  }
  (share.block ? blocks_ : ordinary_).push_back(Queued{next_seq_++, share});
}

void FoundShareQueue::push(const FoundShare* shares, size_t count) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (size_t i = 0; i < count; ++i) push_one(shares[i]);
    update_flags();
  }
  ready_.notify_one();
}

void FoundShareQueue::count_dropped(uint64_t shares, uint64_t blocks) {
  if (shares == 0 && blocks == 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  count_drop(shares, blocks);
}

bool FoundShareQueue::pop(FoundShare* out, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!ready_.wait_for(guard, wait, [this] { return !ordinary_.empty() || !blocks_.empty(); })) return false;
  std::deque<Queued>& from = blocks_.empty() || (!ordinary_.empty() && ordinary_.front().seq < blocks_.front().seq)
                                 ? ordinary_
                                 : blocks_;
  *out = from.front().share;
  from.pop_front();
  update_flags();
  return true;
}

void FoundShareQueue::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  ordinary_.clear();
  blocks_.clear();
  update_flags();
}

FoundShareQueue::LeftBehind FoundShareQueue::drop_left_behind() {
  LeftBehind left;
  std::lock_guard<std::mutex> guard(lock_);
  left.shares = ordinary_.size() + blocks_.size();
  left.blocks = blocks_.size();
  if (!blocks_.empty()) left.block = blocks_.back().share;  // the newest candidate
  ordinary_.clear();
  blocks_.clear();
  update_flags();
  dropped_total_.fetch_add(left.shares, std::memory_order_relaxed);
  dropped_blocks_total_.fetch_add(left.blocks, std::memory_order_relaxed);
  return left;
}

uint64_t FoundShareQueue::take_dropped(uint64_t* blocks) {
  std::lock_guard<std::mutex> guard(lock_);
  const uint64_t n = dropped_;
  if (blocks) *blocks = dropped_blocks_;
  dropped_ = 0;
  dropped_blocks_ = 0;
  return n;
}

size_t FoundShareQueue::size() {
  std::lock_guard<std::mutex> guard(lock_);
  return ordinary_.size() + blocks_.size();
}

FoundShare make_found_share(const Job& job, uint32_t nonce, const uint8_t digest[32], bool block,
                            uint32_t version_mask, uint32_t base_version) {
  FoundShare s;
  s.nonce = nonce;
  std::memcpy(s.job_id, job.job_id, sizeof s.job_id);
  s.job_id[sizeof s.job_id - 1] = '\0';
  std::memcpy(s.ntime_hex, job.ntime_hex, sizeof s.ntime_hex);
  s.ntime_hex[sizeof s.ntime_hex - 1] = '\0';
  bytes_to_hex(job.en2, static_cast<size_t>(effective_en2_len(job.en2_len)), s.en2hex);
  std::memcpy(s.digest, digest, sizeof s.digest);
  s.block = block;
  s.rolled = version_mask != 0;
  s.version_bits = (job.version ^ base_version) & version_mask;
  s.found_ns = platform::steady_ns();
  return s;
}

}  // namespace mining
