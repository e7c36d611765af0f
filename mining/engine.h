// The per-thread hashing engine behind the worker loop: it is primed with a
// job's header prefix and scans batches of nonces against the two targets.
// The worker's control flow knows nothing about how the digests are made.
#pragma once

#include <cstdint>

#include "mining/job.h"
#include "mining/targets.h"
#include "mining/worker.h"

namespace mining {

inline constexpr uint32_t kScanBatch = 256;

// A nonce whose digest meets the share target or the network target.
struct Hit {
  uint32_t nonce;
  Digest digest;
  int share_met;
  int block_met;
};

class HashEngine {
 public:
  enum class Kind { kReference, kMidstate };

  // Uses the midstate engine when g_fast_engine is set and the worker's three
  // digest contexts can be made (else prints why and uses the reference engine).
  explicit HashEngine(Worker& worker);
  ~HashEngine();
  HashEngine(const HashEngine&) = delete;
  HashEngine& operator=(const HashEngine&) = delete;

  Kind kind() const { return kind_; }

  // The job's header prefix (bytes 0..75) changed: a new job or extranonce2.
  // A failed priming silently moves the thread to the reference engine.
  void prime(const Job& job);

  // Hashes nonces first .. first+count-1 (1 <= count <= kScanBatch, no wrap
  // past 0xFFFFFFFF) of the primed job. Writes the hits in nonce order and
  // returns their number; *hashed gets the number of digests computed (a
  // failed hash is neither counted nor tested).
  uint32_t scan(uint32_t first, uint32_t count, const u256& share_target, const u256& net_target,
                Hit* hits, uint32_t* hashed);

 private:
  Worker& worker_;
  const Job* job_ = nullptr;
  Kind kind_ = Kind::kReference;
};

}  // namespace mining
