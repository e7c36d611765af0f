#include "mining/engine.h"

#include <cstdio>

#include "mining/header.h"
#include "mining/sha256d.h"

namespace mining {

HashEngine::HashEngine(Worker& worker) : worker_(worker) {
  if (!g_fast_engine) return;
  if (worker_alloc_contexts(worker_)) {
    kind_ = Kind::kMidstate;
  } else {
    std::fprintf(stderr, "thread %d: EVP context alloc failed; falling back to ref engine\n",
                 worker_.index);
  }
}

HashEngine::~HashEngine() { worker_free_contexts(worker_); }

void HashEngine::prime(const Job& job) {
  job_ = &job;
  if (kind_ == Kind::kMidstate && !setup_midstate(worker_, job)) {
    worker_free_contexts(worker_);
    kind_ = Kind::kReference;
  }
}

uint32_t HashEngine::scan(uint32_t first, uint32_t count, const u256& share_target,
                          const u256& net_target, Hit* hits, uint32_t* hashed) {
  uint32_t n_hits = 0, n_hashed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t nonce = first + i;
    Hit& h = hits[n_hits];
    int ok;
    if (kind_ == Kind::kMidstate) {
      ok = dsha_fast(worker_, nonce, h.digest.data());
    } else {
      uint8_t header[kHeaderSize];
      build_header(*job_, nonce, header);
      ok = dsha_evp(header, sizeof header, h.digest.data());
    }
    if (!ok) continue;
    ++n_hashed;
    h.share_met = target_le(h.digest, share_target);
    h.block_met = target_le(h.digest, net_target);
    if (h.share_met || h.block_met) {
      h.nonce = nonce;
      ++n_hits;
    }
  }
  *hashed = n_hashed;
  return n_hits;
}

}  // namespace mining
