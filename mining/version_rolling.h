// Version rolling (BIP 310): with the pool's consent, workers change the
// header version's bits inside a mask as one more search dimension, so a
// thread that has hashed its whole nonce range moves to another version
// (recomputing only the midstate) instead of another extranonce2 (which
// rebuilds the coinbase and the merkle root).
#pragma once

#include <atomic>
#include <cstdint>

namespace mining {

// The bits the miner asks to roll; the pool grants this or a part of it.
inline constexpr uint32_t kVersionRollingRequest = 0x1fffe000u;

// The mask in force: 0 when the pool granted no rolling. Written by the
// session after the handshake (before workers start) and by the message
// reader on mining.set_version_mask; workers look at it when they take a job
// and whenever they finish a nonce range, so a change reaches the work they
// start after it.
extern std::atomic<uint32_t> g_version_mask;

// How many versions a job offers: one for each setting of the mask's bits
// that the job's own version leaves clear (2^16 for the usual mask).
uint64_t version_steps(uint32_t job_version, uint32_t mask);

// The header version for step 0 .. version_steps - 1: the job's version with
// the step's bits laid, lowest first, into the mask bits it leaves clear.
// Step 0 is the job's own version. Only bits the job leaves clear change, so
// the bits a share reports (rolled XOR the job's version) give this version
// back whether a pool XORs them into the job's version (public-pool) or ORs
// them in (ckpool).
uint32_t rolled_version(uint32_t job_version, uint32_t mask, uint64_t step);

}  // namespace mining
