// The per-thread hashing engine behind the worker loop: primed with a job's
// header prefix, it scans batches of nonces against the two targets. The
// worker's control flow knows nothing about how the digests are made.
//
// Three kinds: the reference engine (one-shot SHA-256 of the whole header per
// nonce), the EVP midstate engine, and a SIMD scanning kernel that reports
// candidate nonces by the digest's top 32 bits; every candidate is then hashed
// again with the reference engine, so a reported hit is always exact.
#pragma once

#include <cstdint>
#include <string_view>

#include "mining/job.h"
#include "mining/kernels/kernel.h"
#include "mining/targets.h"
#include "mining/worker.h"

namespace mining {

inline constexpr uint32_t kScanBatch = kernels::kMaxBatch;

// The kernel the midstate engine's work goes to; null keeps the EVP midstate
// engine. Written while the options are read, before any worker starts.
extern const kernels::Kernel* g_fast_kernel;

// The three ways a thread can hash: the reference engine (one-shot SHA-256d
// of the whole header per nonce), the EVP midstate engine, a scanning kernel.
enum class EngineKind { kReference, kMidstate, kKernel };

// Engine names: "fast" the best kernel this CPU runs (the EVP midstate engine
// when there is none), "evp" the EVP midstate engine, "ref" the reference
// engine, a kernel name that kernel; any other name the reference engine.
struct EngineChoice {
  EngineKind kind = EngineKind::kReference;
  const kernels::Kernel* kernel = nullptr;  // set exactly when kind is kKernel
};
enum class ChoiceStatus { kOk, kUnavailable };
ChoiceStatus choose_engine(std::string_view name, EngineChoice* out);

// A nonce whose digest meets the share target: a share to submit, and a block
// candidate when it meets the network target too. A digest that meets only
// an easier network target (regtest, young coins) is no hit: pools accept no
// share below their share difficulty, so sending it would only be rejected.
struct Hit {
  uint32_t nonce;
  Digest digest;
  int share_met;  // always 1 for a reported hit
  int block_met;
};

// What a scan returns of its hits. kAll: every hit. When the found-share
// queue has no room (see FoundShareQueue): kBlocks returns only block
// candidates and counts the other hits; kNone returns nothing and counts
// every hit. A kernel's hits that are only counted are never hashed again:
// they are counted by the digest's top 32 bits, which the kernel compares
// exactly, so only a digest whose top word equals the target's and whose
// lower bits miss it (one hash in 2^32) can be counted wrongly.
enum class HitsKept { kAll, kBlocks, kNone };

// Hits a scan counted without returning them: `shares` of every kind,
// `blocks` the block candidates among them.
struct UnkeptHits {
  uint64_t shares = 0;
  uint64_t blocks = 0;
};

class HashEngine {
 public:
  using Kind = EngineKind;

  // The engine g_fast_engine and g_fast_kernel select. When the midstate
  // engine's contexts cannot be made, kind() is kReference.
  explicit HashEngine(Worker& worker);
  // An explicit choice (the probes).
  HashEngine(Worker& worker, const EngineChoice& choice);
  ~HashEngine();
  HashEngine(const HashEngine&) = delete;
  HashEngine& operator=(const HashEngine&) = delete;

  Kind kind() const { return kind_; }

  // The job's header prefix (bytes 0..75) changed: a new job or extranonce2.
  // A failed midstate priming silently moves the thread to the reference engine.
  void prime(const Job& job);
  // The same for a header given whole (its nonce bytes are ignored).
  void prime_header(const uint8_t header[80]);

  // Only the header's version changed (version rolling): the coinbase and
  // the merkle root stay, the midstate is made again. After prime(job), with
  // job.version already set to `version` by the caller.
  void set_version(uint32_t version);

  // Hashes nonces first .. first+count-1 (1 <= count <= kScanBatch, no wrap
  // past 0xFFFFFFFF). Writes the hits (digests meeting share_target) in nonce
  // order and returns their number; *hashed gets the number of digests computed (a failed hash is
  // neither counted nor tested).
  // With `keep` other than kAll, the hits not returned are added to *unkept.
  uint32_t scan(uint32_t first, uint32_t count, const u256& share_target, const u256& net_target,
                Hit* hits, uint32_t* hashed, HitsKept keep = HitsKept::kAll, UnkeptHits* unkept = nullptr);

  // The digest this engine yields for one nonce. For a kernel: the exact
  // digest, provided the kernel's verdict on its top 32 bits agrees with it
  // at the boundary (else 0). 1 on success, 0 on failure.
  int digest(uint32_t nonce, uint8_t out[32]);

 private:
  void init(const EngineChoice& choice);
  int reference_digest(uint32_t nonce, uint8_t out[32]);
  // The kernel's candidates for `limit` in the range, each hashed again and
  // compared in full; the hits in nonce order, their number returned.
  uint32_t verified_hits(const uint32_t* candidates, uint32_t n, const u256& share_target, const u256& net_target,
                         Hit* hits, bool blocks_only);

  Worker& worker_;
  const Job* job_ = nullptr;  // null when primed with a whole header
  Kind kind_ = Kind::kReference;
  const kernels::Kernel* kernel_ = nullptr;
  uint8_t header_[80] = {};
  kernels::PreparedHeader prepared_{};
};

}  // namespace mining
