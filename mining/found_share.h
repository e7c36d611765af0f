// The found-share slot: how a worker hands a share to the session thread,
// which sends it to the pool. Threads: the workers fill it, the session
// thread (or the benchmark) empties it.
#pragma once

#include <atomic>
#include <cstdint>

namespace mining {

// The slot holds at most one share. A worker claims it by compare-exchange
// from kSlotEmpty to kSlotWriting, writes the four fields, then publishes
// with a release store of kSlotFull; the session thread reads kSlotFull with
// acquire, so it can never see a half-written share. It empties the slot
// (exchange to kSlotEmpty) only after it has copied the fields.
inline constexpr int32_t kSlotEmpty = 0;
inline constexpr int32_t kSlotWriting = 1;
inline constexpr int32_t kSlotFull = 2;
extern std::atomic<int32_t> g_found_flag;
extern uint32_t g_found_nonce;
extern char g_found_jobid[32];
extern char g_found_time_hex[9];
extern char g_found_en2hex[9];

// Fills the slot if it is empty. Returns false when another share waits (this
// one is then dropped).
bool offer_found_share(uint32_t nonce, const char* job_id, const char* ntime_hex,
                       const uint8_t* en2, int32_t en2_len);

// A share as the slot hands it out.
struct FoundShare {
  uint32_t nonce;
  char job_id[32];
  char ntime_hex[9];
  char en2hex[9];  // the extranonce2 bytes in lowercase hex
};

// Copies the waiting share out; call only while found_share_waiting().
FoundShare copy_found_share();

// True when a complete share waits in the slot.
inline bool found_share_waiting() { return g_found_flag.load(std::memory_order_acquire) == kSlotFull; }

// Empties the slot after the share was sent (or, in the benchmark, dropped).
inline void clear_found_share() { g_found_flag.exchange(kSlotEmpty, std::memory_order_acq_rel); }

}  // namespace mining
