// The found-share slot between the workers and the session thread, and the
// mining.submit line it becomes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace mining {

// The Stratum user name, "wallet.workername", at most 255 characters. Filled
// by the front end before a session starts; read by the handshake and by
// share submission.
extern char g_worker[256];

// The slot holds at most one share. A worker claims it by compare-exchange
// from kSlotEmpty to kSlotWriting, writes the four fields, then publishes
// with a release store of kSlotFull; the session thread reads kSlotFull with
// acquire, so it can never see a half-written share. It empties the slot
// (exchange to kSlotEmpty) only after submit_found has copied the fields.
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

// True when a complete share waits in the slot.
inline bool found_share_waiting() { return g_found_flag.load(std::memory_order_acquire) == kSlotFull; }

// Empties the slot after the share was sent (or, in the benchmark, dropped).
inline void clear_found_share() { g_found_flag.exchange(kSlotEmpty, std::memory_order_acq_rel); }

// Held around the network write of one submission.
extern std::mutex g_wlock;

// Sends one complete line on the live connection; 1 when every byte went out.
using LineWriter = int (*)(const char* line);

// Formats the waiting share as a mining.submit line (id 100) and writes it
// with write_line under g_wlock. The write's result is not used: a failed
// connection shows up in the message reader. Session thread only.
void submit_found(LineWriter write_line);

// Writes text as the inside of a JSON string (quote, backslash and control
// characters escaped) into out (size bytes, always terminated). Ordinary
// texts come out unchanged. Returns the length written.
size_t json_escape(const char* text, char* out, size_t size);

}  // namespace mining
