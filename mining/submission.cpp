#include "mining/submission.h"

#include <cstdio>
#include <cstring>

#include "mining/header.h"

namespace mining {

char g_worker[256] = "";

std::atomic<int32_t> g_found_flag{kSlotEmpty};
uint32_t g_found_nonce = 0;
char g_found_jobid[32] = "";
char g_found_time_hex[9] = "";
char g_found_en2hex[9] = "";

std::mutex g_wlock;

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

size_t json_escape(const char* text, char* out, size_t size) {
  static const char digits[] = "0123456789abcdef";
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char esc[7];
    size_t len = 0;
    if (*p == '"' || *p == '\\') {
      esc[0] = '\\';
      esc[1] = static_cast<char>(*p);
      len = 2;
    } else if (*p < 0x20) {
      std::memcpy(esc, "\\u00", 4);
      esc[4] = digits[*p >> 4];
      esc[5] = digits[*p & 0xF];
      len = 6;
    } else {
      esc[0] = static_cast<char>(*p);
      len = 1;
    }
    if (n + len + 1 > size) break;
    std::memcpy(out + n, esc, len);
    n += len;
  }
  out[n] = '\0';
  return n;
}

void submit_found(LineWriter write_line) {
  char job_id[32], ntime[9], en2hex[9];
  copy_cut(job_id, sizeof job_id, g_found_jobid);
  copy_cut(ntime, sizeof ntime, g_found_time_hex);
  copy_cut(en2hex, sizeof en2hex, g_found_en2hex);
  const uint32_t nonce = g_found_nonce;

  // The user name is cut to 250 bytes before escaping; escaping only grows
  // texts with quotes, backslashes or control characters.
  char user[251];
  copy_cut(user, sizeof user, g_worker);
  char user_json[251 * 6], job_json[32 * 6], ntime_json[9 * 6], en2_json[9 * 6];
  json_escape(user, user_json, sizeof user_json);
  json_escape(job_id, job_json, sizeof job_json);
  json_escape(ntime, ntime_json, sizeof ntime_json);
  json_escape(en2hex, en2_json, sizeof en2_json);

  char line[2048];
  std::snprintf(line, sizeof line,
                "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"%s\",\"%s\",\"%s\",\"%s\","
                "\"%08x\"]}\n",
                user_json, job_json, en2_json, ntime_json, nonce);
  std::lock_guard<std::mutex> guard(g_wlock);
  write_line(line);
}

}  // namespace mining
