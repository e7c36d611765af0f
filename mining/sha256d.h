// The two SHA-256d engines over OpenSSL's EVP interface.
//  - reference: one-shot SHA-256 of a whole buffer, twice (dsha_evp);
//  - midstate ("fast"): a per-worker context that has absorbed header bytes
//    0..75 once; per nonce it is copied, given the 4 nonce bytes, finished,
//    and the 32-byte result hashed once more (dsha_fast).
// Both give byte-identical digests for every header and nonce.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/types.h>

#include "mining/worker.h"

namespace mining {

// 1 lets the worker threads use a fast engine (the scanning kernel in
// g_fast_kernel, or the EVP midstate engine when that is null), 0 keeps them
// on the reference engine. Written while the options are read, before any
// worker starts; only read afterwards.
extern int g_fast_engine;

// The SHA-256 implementation, fetched once per thread. Passing the library's
// built-in lookup on every init makes OpenSSL 3 take shared locks per call;
// contexts made from it are used on the thread that fetched it only.
const EVP_MD* sha256_md();

// One-shot SHA-256 / SHA-256d. 1 on success, 0 on failure.
int sha256_evp(const uint8_t* data, size_t len, uint8_t out[32]);
int dsha_evp(const uint8_t* data, size_t len, uint8_t out[32]);

// SHA-256d of the primed header prefix followed by the little-endian nonce.
// Precondition: md_mid primed, md_work and md_outer allocated. 1 or 0.
int dsha_fast(Worker& worker, uint32_t nonce, uint8_t out[32]);

// Creates md_mid, md_work and md_outer; on any failure frees those made and
// leaves all three null. 1 on success, 0 on failure.
int worker_alloc_contexts(Worker& worker);

// Frees whichever of the three contexts exist and nulls the slots.
void worker_free_contexts(Worker& worker);

enum class PrimeResult { kPrimed, kAllocFailed, kSetupFailed };

// Replaces md_mid by a new context that has absorbed prefix76[0..75].
// kAllocFailed leaves the slot null; kSetupFailed leaves the unusable context.
PrimeResult prime_midstate(Worker& worker, const uint8_t* prefix76);

}  // namespace mining
