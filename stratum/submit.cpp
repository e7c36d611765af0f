#include "stratum/submit.h"

#include <cstdio>
#include <cstring>

#include "mining/found_share.h"
#include "stratum/credentials.h"

namespace stratum {

std::mutex g_wlock;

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

void submit_found(const mining::FoundShare& share, LineWriter write_line) {
  // The user name is cut to 250 bytes before escaping; escaping only grows
  // texts with quotes, backslashes or control characters.
  char user[251];
  const size_t user_len = strnlen(g_worker, sizeof user - 1);
  std::memcpy(user, g_worker, user_len);
  user[user_len] = '\0';
  char user_json[251 * 6], job_json[32 * 6], ntime_json[9 * 6], en2_json[9 * 6];
  json_escape(user, user_json, sizeof user_json);
  json_escape(share.job_id, job_json, sizeof job_json);
  json_escape(share.ntime_hex, ntime_json, sizeof ntime_json);
  json_escape(share.en2hex, en2_json, sizeof en2_json);

  char line[2048];
  std::snprintf(line, sizeof line,
                "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"%s\",\"%s\",\"%s\",\"%s\","
                "\"%08x\"]}\n",
                user_json, job_json, en2_json, ntime_json, share.nonce);
  std::lock_guard<std::mutex> guard(g_wlock);
  write_line(line);
}

}  // namespace stratum
