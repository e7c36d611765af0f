#include "mining/found_share.h"

#include <algorithm>
#include <cstring>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "platform/clock.h"

namespace mining {

FoundShareQueue g_found_shares;

void FoundShareQueue::count_drop(bool block) {
  ++dropped_;
  dropped_total_.fetch_add(1, std::memory_order_relaxed);
  if (block) {
    ++dropped_blocks_;
    dropped_blocks_total_.fetch_add(1, std::memory_order_relaxed);
  }
}

void FoundShareQueue::push(const FoundShare& share) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shares_.size() >= kCapacity) {
      const auto ordinary =
          std::find_if(shares_.begin(), shares_.end(), [](const FoundShare& s) { return !s.block; });
      if (ordinary != shares_.end()) {
        shares_.erase(ordinary);
        count_drop(false);
      } else if (!share.block) {
        count_drop(false);  // full of block candidates: the new ordinary share is the one to go
        return;
      } else if (shares_.size() >= kBlockLimit) {
        shares_.pop_front();
        count_drop(true);
      }
      // else: a block candidate is queued beyond the capacity
    }
    shares_.push_back(share);
  }
  ready_.notify_one();
}

bool FoundShareQueue::pop(FoundShare* out, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!ready_.wait_for(guard, wait, [this] { return !shares_.empty(); })) return false;
  *out = shares_.front();
  shares_.pop_front();
  return true;
}

void FoundShareQueue::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  shares_.clear();
}

FoundShareQueue::LeftBehind FoundShareQueue::drop_left_behind() {
  LeftBehind left;
  std::lock_guard<std::mutex> guard(lock_);
  for (const FoundShare& share : shares_) {
    ++left.shares;
    if (share.block) {
      ++left.blocks;
      left.block = share;
    }
  }
  shares_.clear();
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
  return shares_.size();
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
