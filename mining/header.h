// Block header assembly from a job: coinbase, merkle folding, header layout;
// and the midstate primer of the EVP engine.
#pragma once

#include <cstdint>

#include "mining/job.h"
#include "mining/worker.h"

namespace mining {

inline constexpr int kHeaderSize = 80;
inline constexpr int kMaxCoinbase = 1024 + kMaxExtranonce + kMaxExtranonce + 1024;

// The 80-byte header for job and nonce (reference engine hashing inside).
void build_header(const Job& job, uint32_t nonce, uint8_t header[kHeaderSize]);

// Primes worker.md_mid with header bytes 0..75 of build_header(job, 0).
// 1 on success, 0 on failure (the caller then stops using the midstate engine).
int setup_midstate(Worker& worker, const Job& job);

}  // namespace mining
