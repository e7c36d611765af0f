// The per-thread worker record. Each record is used only by the thread that
// owns it (or by a probe on the main thread); no lock guards it.
#pragma once

#include <cstdint>

#include <openssl/types.h>

namespace mining {

// Each record sits on its own cache lines, so one thread's hot fields never
// share a line with another's.
struct alignas(64) Worker {
  int32_t index = 0;          // thread number, 0..n-1
  uint32_t nonce_start = 0;   // index * floor(2^32 / n)
  uint32_t nonce_last = 0;    // last nonce of this thread's own range
  // Where this thread's extranonce2 counter starts; when it ends, the next
  // value it had not hashed yet (unchanged when it never took a job). Read
  // after the join.
  uint64_t en2_next = 0;
  // The midstate engine's contexts; all null when the thread hashes with the
  // reference engine. md_mid has absorbed header bytes 0..75 and is never finished.
  EVP_MD_CTX* md_mid = nullptr;
  EVP_MD_CTX* md_work = nullptr;
  EVP_MD_CTX* md_outer = nullptr;
};

}  // namespace mining
