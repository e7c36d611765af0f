#include "stratum/submit.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "stratum/credentials.h"
#include "stratum/status.h"
#include "stratum/submit_ledger.h"

namespace stratum {

namespace {

// The escape of one byte; returns its length (1, 2 or 6).
size_t escape_byte(unsigned char c, char esc[7]) {
  static const char digits[] = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    esc[0] = '\\';
    esc[1] = static_cast<char>(c);
    return 2;
  }
  if (c < 0x20) {
    std::memcpy(esc, "\\u00", 4);
    esc[4] = digits[c >> 4];
    esc[5] = digits[c & 0xF];
    return 6;
  }
  esc[0] = static_cast<char>(c);
  return 1;
}

}  // namespace

size_t json_escape(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char esc[7];
    const size_t len = escape_byte(*p, esc);
    if (n + len + 1 > size) break;
    std::memcpy(out + n, esc, len);
    n += len;
  }
  out[n] = '\0';
  return n;
}

void json_escape_append(std::string& out, const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char esc[7];
    out.append(esc, escape_byte(*p, esc));
  }
}

std::string submit_line(const mining::FoundShare& share, int64_t id) {
  // The user name is cut to 250 bytes before escaping; escaping only grows
  // texts with quotes, backslashes or control characters.
  char user[251];
  const size_t user_len = strnlen(g_worker, sizeof user - 1);
  std::memcpy(user, g_worker, user_len);
  user[user_len] = '\0';

  char head[64];
  std::snprintf(head, sizeof head, "{\"id\":%" PRId64 ",\"method\":\"mining.submit\",\"params\":[\"", id);
  std::string line = head;
  json_escape_append(line, user);
  line += "\",\"";
  json_escape_append(line, share.job_id);
  line += "\",\"";
  json_escape_append(line, share.en2hex);
  line += "\",\"";
  json_escape_append(line, share.ntime_hex);
  char tail[48];
  // With version rolling on, a sixth parameter (BIP 310): the version bits
  // the worker changed from the job's version.
  if (share.rolled)
    std::snprintf(tail, sizeof tail, "\",\"%08x\",\"%08x\"]}\n", share.nonce, share.version_bits);
  else
    std::snprintf(tail, sizeof tail, "\",\"%08x\"]}\n", share.nonce);
  line += tail;
  return line;
}

NetEnd submit_found(const mining::FoundShare& share, const LineWriter& write_line) {
  const int64_t id = g_submits.next_id();
  const std::string line = submit_line(share, id);
  // Recorded before the write: the reply can arrive on the reader thread
  // before write_line returns.
  g_submits.sent({id, share.job_id, share.nonce, platform::steady_ms(),
                 g_status.share_diff.load(std::memory_order_relaxed), g_status.slot.load(std::memory_order_relaxed)});
  return write_line(line.c_str());
}

}  // namespace stratum
