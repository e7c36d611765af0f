// The extranonce context the pool assigned, which completes every job a
// worker mines: extranonce1 and the extranonce2 size, and the way a worker's
// extranonce2 counter becomes the job's extranonce2 bytes.
#pragma once

#include <cstdint>

#include "mining/job.h"

namespace mining {

// Extranonce1 (its bytes in text order) and the extranonce2 size, published
// as one unit. Written by the session after a handshake (before workers
// start) and by mining.set_extranonce on the message reader; workers read it
// when they take a job, so a change reaches the work they start after it.
struct Extranonce {
  uint8_t en1[kMaxExtranonce] = {};
  int32_t en1_len = 4;
  int32_t en2_len = 4;  // 1..16
};

void set_extranonce(const Extranonce& value);
Extranonce current_extranonce();

// Extranonce2 bytes in use for a size: 1..16 as given, anything else 4 (the
// size the probe jobs leave at 0).
inline int32_t effective_en2_len(int32_t en2_len) {
  return en2_len >= 1 && en2_len <= kMaxExtranonce ? en2_len : 4;
}

// Writes an extranonce2 counter into the job's en2 bytes: the counter's low
// bytes least significant first, at most 8 of them, zeros above.
inline void set_en2_counter(Job& job, uint64_t counter) {
  const int32_t n = effective_en2_len(job.en2_len);
  for (int32_t i = 0; i < n; ++i) job.en2[i] = i < 8 ? static_cast<uint8_t>(counter >> (8 * i)) : 0;
}

}  // namespace mining
