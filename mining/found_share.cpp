#include "mining/found_share.h"

#include <cstring>

#include "mining/extranonce.h"

namespace mining {

std::atomic<int32_t> g_found_flag{kSlotEmpty};
uint32_t g_found_nonce = 0;
char g_found_jobid[32] = "";
char g_found_time_hex[9] = "";
char g_found_en2hex[9] = "";

namespace {

void copy_cut(char* dst, size_t size, const char* src) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

bool offer_found_share(uint32_t nonce, const char* job_id, const char* ntime_hex,
                       const uint8_t* en2, int32_t en2_len) {
  int32_t expected = kSlotEmpty;
  if (!g_found_flag.compare_exchange_strong(expected, kSlotWriting, std::memory_order_acquire,
                                            std::memory_order_relaxed))
    return false;
  g_found_nonce = nonce;
  copy_cut(g_found_jobid, sizeof g_found_jobid, job_id);
  copy_cut(g_found_time_hex, sizeof g_found_time_hex, ntime_hex);
  static const char digits[] = "0123456789abcdef";
  const int32_t n = effective_en2_len(en2_len);
  for (int32_t i = 0; i < n; ++i) {
    g_found_en2hex[2 * i] = digits[en2[i] >> 4];
    g_found_en2hex[2 * i + 1] = digits[en2[i] & 0xF];
  }
  g_found_en2hex[2 * n] = '\0';
  g_found_flag.store(kSlotFull, std::memory_order_release);
  return true;
}

FoundShare copy_found_share() {
  FoundShare share;
  share.nonce = g_found_nonce;
  copy_cut(share.job_id, sizeof share.job_id, g_found_jobid);
  copy_cut(share.ntime_hex, sizeof share.ntime_hex, g_found_time_hex);
  copy_cut(share.en2hex, sizeof share.en2hex, g_found_en2hex);
  return share;
}

}  // namespace mining
