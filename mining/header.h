// Block header assembly from a job: coinbase, merkle folding, header layout;
// the midstate primer; the built-in test job of the probes.
#pragma once

#include <atomic>
#include <cstdint>

#include "mining/job.h"
#include "mining/worker.h"

namespace mining {

// Extranonce context the pool assigned: extranonce1 as its 4 bytes in text
// order (stored as one 32-bit value, memory order = text order) and the
// extranonce2 size. Written by the handshake (before workers start) and by
// mining.set_extranonce on the message reader; workers read both when they
// take a job. The two are not published as one unit: a worker that takes a
// job between the two stores mines that job with one old value.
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

// A 32-bit header field (version, bits, nonce) in little-endian order.
inline void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline constexpr int kHeaderSize = 80;
inline constexpr int kMaxCoinbase = 1024 + 4 + 4 + 1024;

// The 80-byte header for job and nonce (reference engine hashing inside).
void build_header(const Job& job, uint32_t nonce, uint8_t header[kHeaderSize]);

// Primes worker.md_mid with header bytes 0..75 of build_header(job, 0).
// 1 on success, 0 on failure (the caller then stops using the midstate engine).
int setup_midstate(Worker& worker, const Job& job);

// The built-in test job of --engine-check (and, with job id "nt" and zero
// ntime bytes, of --nonce-test).
Job make_test_job();

}  // namespace mining
