#include "mining/engine.h"

#include <cstring>

#include "mining/bytes.h"
#include "mining/header.h"
#include "mining/sha256d.h"

namespace mining {

const kernels::Kernel* g_fast_kernel = nullptr;

namespace {

// The largest top-32-bit value a digest may have and still meet the target.
uint32_t candidate_limit(const u256& target) { return static_cast<uint32_t>(target.limb[3] >> 32); }

}  // namespace

ChoiceStatus choose_engine(std::string_view name, EngineChoice* out) {
  if (name == "fast") {
    const kernels::Kernel* best = kernels::best_kernel();
    *out = best ? EngineChoice{EngineKind::kKernel, best} : EngineChoice{EngineKind::kMidstate, nullptr};
    return ChoiceStatus::kOk;
  }
  if (name == "evp") {
    *out = {EngineKind::kMidstate, nullptr};
    return ChoiceStatus::kOk;
  }
  if (const kernels::Kernel* k = kernels::find_kernel(name)) {
    if (!k->supported() || !kernels::kernel_self_check(*k)) return ChoiceStatus::kUnavailable;
    *out = {EngineKind::kKernel, k};
    return ChoiceStatus::kOk;
  }
  *out = {EngineKind::kReference, nullptr};  // "ref", and any name the miner does not know
  return ChoiceStatus::kOk;
}

HashEngine::HashEngine(Worker& worker) : worker_(worker) {
  if (!g_fast_engine) return;
  init(g_fast_kernel ? EngineChoice{EngineKind::kKernel, g_fast_kernel} : EngineChoice{EngineKind::kMidstate, nullptr});
}

HashEngine::HashEngine(Worker& worker, const EngineChoice& choice) : worker_(worker) { init(choice); }

void HashEngine::init(const EngineChoice& choice) {
  if (choice.kind == EngineKind::kReference) return;
  if (choice.kind == EngineKind::kKernel && choice.kernel) {
    kind_ = Kind::kKernel;
    kernel_ = choice.kernel;
    return;
  }
  // Without its three contexts the record hashes with the reference engine;
  // the caller sees that in kind().
  if (worker_alloc_contexts(worker_)) kind_ = Kind::kMidstate;
}

HashEngine::~HashEngine() { worker_free_contexts(worker_); }

void HashEngine::prime(const Job& job) {
  build_header(job, 0, header_);
  prime_header(header_);
  job_ = &job;
}

void HashEngine::prime_header(const uint8_t header[80]) {
  if (header != header_) std::memcpy(header_, header, sizeof header_);
  job_ = nullptr;
  if (kind_ == Kind::kKernel) {
    kernels::prepare_header(header_, &prepared_);
  } else if (kind_ == Kind::kMidstate && prime_midstate(worker_, header_) != PrimeResult::kPrimed) {
    worker_free_contexts(worker_);
    kind_ = Kind::kReference;
  }
}

void HashEngine::set_version(uint32_t version) {
  const Job* job = job_;
  put_le32(header_, version);
  prime_header(header_);
  job_ = job;  // the reference path rebuilds from the job, whose version the caller set
}

int HashEngine::reference_digest(uint32_t nonce, uint8_t out[32]) {
  // The reference path rebuilds the header from the job for every nonce.
  uint8_t header[kHeaderSize];
  if (job_) {
    build_header(*job_, nonce, header);
  } else {
    std::memcpy(header, header_, sizeof header);
    put_le32(header + 76, nonce);
  }
  return dsha_evp(header, sizeof header, out);
}

uint32_t HashEngine::verified_hits(const uint32_t* candidates, uint32_t n, const u256& share_target,
                                   const u256& net_target, Hit* hits, bool blocks_only) {
  uint32_t n_hits = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Hit& h = hits[n_hits];
    uint8_t header[kHeaderSize];
    std::memcpy(header, header_, sizeof header);
    put_le32(header + 76, candidates[i]);
    if (!dsha_evp(header, sizeof header, h.digest.data())) continue;
    h.share_met = target_le(h.digest, share_target);
    h.block_met = h.share_met && target_le(h.digest, net_target);
    if (h.share_met && (h.block_met || !blocks_only)) {
      h.nonce = candidates[i];
      ++n_hits;
    }
  }
  return n_hits;
}

uint32_t HashEngine::scan(uint32_t first, uint32_t count, const u256& share_target, const u256& net_target,
                          Hit* hits, uint32_t* hashed, HitsKept keep, UnkeptHits* unkept) {
  UnkeptHits none;
  if (!unkept) unkept = &none;
  uint32_t n_hits = 0;
  if (kind_ == Kind::kKernel) {
    uint32_t candidates[kScanBatch];
    const uint32_t share_limit = candidate_limit(share_target);
    const uint32_t n = kernel_->scan(prepared_, first, count, share_limit, candidates);
    *hashed = count;
    if (keep == HitsKept::kAll || n == 0) return verified_hits(candidates, n, share_target, net_target, hits, false);
    // No room for ordinary shares: they are counted, and only the block
    // candidates among them are looked for, by a second pass at the
    // network's limit (unless every share may be one).
    const uint32_t net_limit = candidate_limit(net_target);
    uint32_t block_candidates[kScanBatch];
    const uint32_t* blocks = candidates;
    uint32_t m = n;
    if (net_limit < share_limit) {
      m = kernel_->scan(prepared_, first, count, net_limit, block_candidates);
      blocks = block_candidates;
    }
    if (keep == HitsKept::kNone) {
      unkept->shares += n;
      unkept->blocks += m;
      return 0;
    }
    n_hits = verified_hits(blocks, m, share_target, net_target, hits, true);
    unkept->shares += n - n_hits;
    return n_hits;
  }

  uint32_t n_hashed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t nonce = first + i;
    Hit& h = hits[n_hits];
    const int ok = kind_ == Kind::kMidstate ? dsha_fast(worker_, nonce, h.digest.data())
                                            : reference_digest(nonce, h.digest.data());
    if (!ok) continue;
    ++n_hashed;
    h.share_met = target_le(h.digest, share_target);
    if (!h.share_met) continue;
    h.block_met = target_le(h.digest, net_target);
    if (keep == HitsKept::kAll || (keep == HitsKept::kBlocks && h.block_met)) {
      h.nonce = nonce;
      ++n_hits;
      continue;
    }
    ++unkept->shares;
    if (h.block_met) ++unkept->blocks;
  }
  *hashed = n_hashed;
  return n_hits;
}

int HashEngine::digest(uint32_t nonce, uint8_t out[32]) {
  if (kind_ == Kind::kMidstate) return dsha_fast(worker_, nonce, out);
  uint8_t exact[32];
  if (!reference_digest(nonce, exact)) return 0;
  if (kind_ == Kind::kKernel) {
    uint32_t hits[kScanBatch];
    const uint32_t w = kernels::digest_word7(exact);
    if (kernel_->scan(prepared_, nonce, 1, w, hits) != 1 || hits[0] != nonce) return 0;
    if (w > 0 && kernel_->scan(prepared_, nonce, 1, w - 1, hits) != 0) return 0;
  }
  std::memcpy(out, exact, sizeof exact);
  return 1;
}

}  // namespace mining
