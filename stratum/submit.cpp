#include "stratum/submit.h"

#include <cstdio>
#include <cstring>

#include "mining/found_share.h"
#include "stratum/credentials.h"

namespace stratum {

std::mutex g_wlock;

namespace {

void copy_cut(char* dst, size_t size, const char* src) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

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
  copy_cut(job_id, sizeof job_id, mining::g_found_jobid);
  copy_cut(ntime, sizeof ntime, mining::g_found_time_hex);
  copy_cut(en2hex, sizeof en2hex, mining::g_found_en2hex);
  const uint32_t nonce = mining::g_found_nonce;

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

}  // namespace stratum
