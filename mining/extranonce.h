// The extranonce context the pool assigned, which completes every job a
// worker mines: extranonce1 and the extranonce2 size, and the way a worker's
// extranonce2 counter becomes the job's extranonce2 bytes.
#pragma once

#include <atomic>
#include <cstdint>

#include "mining/job.h"

namespace mining {

// Extranonce1 as its 4 bytes in text order (stored as one 32-bit value,
// memory order = text order) and the extranonce2 size. Written by the
// handshake (before workers start) and by mining.set_extranonce on the
// message reader; workers read both when they take a job. The two are not
// published as one unit: a worker that takes a job between the two stores
// mines that job with one old value.
extern std::atomic<uint32_t> g_en1b;
extern std::atomic<int32_t> g_en2_len;

void store_en1b(const uint8_t en1[4]);
void load_en1b(uint8_t en1[4]);

// Extranonce2 bytes in use for a size: 1..4 as given, anything else 4.
inline int32_t effective_en2_len(int32_t en2_len) { return en2_len >= 1 && en2_len <= 4 ? en2_len : 4; }

// Writes the first en2_len bytes (1..4; anything else 4) of an extranonce2
// counter into job.en2, least significant byte first.
inline void set_en2_counter(Job& job, uint32_t counter) {
  for (int32_t i = 0; i < effective_en2_len(job.en2_len); ++i) job.en2[i] = static_cast<uint8_t>(counter >> (8 * i));
}

}  // namespace mining
