// --engine-check and --nonce-test: the midstate engine against the reference
// engine on the built-in test job, the extranonce2 rollover, and the start
// nonces of worker sets.
#include <cstdio>
#include <cstring>

#include "mining/engine.h"
#include "mining/extranonce.h"
#include "mining/header.h"
#include "mining/hex.h"
#include "mining/probes.h"
#include "mining/sha256d.h"
#include "mining/test_job.h"
#include "mining/workers.h"

namespace mining {

int run_engine_check(const char*) {
  // The digests labelled fast come from the engine the workers use by
  // default: the best kernel this CPU runs, else the EVP midstate engine.
  EngineChoice fast;
  choose_engine("fast", &fast);
  const HashEngine::Kind fast_kind = fast.kind;

  const Job job = make_test_job();
  Worker worker;
  HashEngine engine(worker, fast);
  if (engine.kind() != fast_kind) {
    std::fprintf(stderr, "engine-check: EVP alloc failed\n");
    return 1;
  }
  engine.prime(job);
  if (engine.kind() != fast_kind) {
    std::fprintf(stderr, "engine-check: midstate setup failed\n");
    return 1;
  }
  bool all_match = true;
  char ref_hex[65], fast_hex[65];
  for (uint32_t nonce = 0xa1100000u; nonce <= 0xa1105ccdu; nonce += 0x1eef) {
    uint8_t header[kHeaderSize], ref[32] = {}, fast_digest[32] = {};
    build_header(job, nonce, header);
    dsha_evp(header, sizeof header, ref);
    const int ok = engine.digest(nonce, fast_digest);
    const bool match = ok && std::memcmp(ref, fast_digest, 32) == 0;
    all_match = all_match && match;
    to_hex(ref, ref_hex);
    to_hex(fast_digest, fast_hex);
    std::printf("engine-check nonce=%08x ref=%s fast=%s %s\n", nonce, ref_hex, fast_hex,
                match ? "MATCH" : "MISMATCH");
  }

  Job zero{};
  zero.valid = 1;
  Worker worker2;
  HashEngine engine2(worker2, fast);
  uint8_t fastz[32] = {}, refz[32] = {}, header[kHeaderSize];
  engine2.prime(zero);
  const int okz = engine2.kind() == fast_kind && engine2.digest(0, fastz) ? 1 : 0;
  build_header(zero, 0, header);
  dsha_evp(header, sizeof header, refz);
  const bool zmatch = okz && std::memcmp(fastz, refz, 32) == 0;
  all_match = all_match && zmatch;
  to_hex(fastz, fast_hex);
  to_hex(refz, ref_hex);
  std::printf("engine-check zero-header okz=%d fast=%s ref=%s %s\n", okz, fast_hex, ref_hex,
              zmatch ? "MATCH" : "MISMATCH");

  std::printf("engine-check %s\n", all_match ? "OK" : "FAILED");
  return all_match ? 0 : 1;
}

int run_nonce_test(const char*) {
  Job job = make_test_job();
  std::strcpy(job.job_id, "nt");
  std::memset(job.ntime, 0, sizeof job.ntime);
  bool ok = true;
  char before_hex[65], after_hex[65];

  for (int32_t en2_len = 1; en2_len <= 4; ++en2_len) {
    Worker w;
    worker_alloc_contexts(w);
    job.en2_len = en2_len;
    uint8_t before[32] = {}, after[32] = {};
    set_en2_counter(job, 0);
    if (w.md_work && setup_midstate(w, job)) dsha_fast(w, 0xFFFFFFFFu, before);
    set_en2_counter(job, 1);
    if (w.md_work && setup_midstate(w, job)) dsha_fast(w, 0, after);
    const int differs = std::memcmp(before, after, 32) != 0;
    to_hex(before, before_hex);
    to_hex(after, after_hex);
    std::printf("NONCEWRAP en2_len=%d before=%s after=%s differs=%d\n", en2_len, before_hex, after_hex,
                differs);
    if (!differs) {
      std::printf("  FAILED: hash did not change after extranonce2 rollover (en2_len=%d)\n", en2_len);
      ok = false;
    }
    worker_free_contexts(w);
  }

  static const int kCounts[] = {1, 2, 3, 4, 5, 7, 8, 16, 17, 32, 64, 255};
  for (int n : kCounts) {
    int overlap = 0, monotonic = 1;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j)
        if (start_nonce(i, n) == start_nonce(j, n)) overlap = 1;
      if (i > 0 && !(start_nonce(i, n) > start_nonce(i - 1, n))) monotonic = 0;
    }
    std::printf("DISJOINT threads=%d overlap=%d monotonic=%d\n", n, overlap, monotonic);
    if (overlap || !monotonic) {
      std::printf("  FAILED: thread nonce ranges not disjoint (threads=%d)\n", n);
      ok = false;
    }
  }
  std::printf("nonce-test %s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}

}  // namespace mining
