#include "stratum/handshake.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "stratum/json_number.h"
#include "stratum/json_reader.h"
#include "stratum/submit.h"
#include "stratum/transport.h"
#include "vorn_version.h"

namespace stratum {

namespace {

enum class Reply { kGot, kClosed, kOversized, kTooManyNotifications };

// Reads lines until one is not a notification (a line whose "method" is a
// string). Returns kGot with that line in buf and, if it parsed, its tree in
// *root.
Reply read_reply(int slot, char* buf, JsonTree* root, std::vector<std::string>* kept) {
  size_t notifications = 0;
  for (;;) {
    int32_t over = 0;
    const int len = net_readline(slot, buf, over);
    if (len < 0) return Reply::kClosed;
    if (over) return Reply::kOversized;
    JsonTree v = json_parse_tree(buf, static_cast<uint32_t>(len));
    const JsonValue* method = jobj(v.get(), "method");
    if (method && method->type == J_STR) {
      if (++notifications > kMaxKeptNotifications) return Reply::kTooManyNotifications;
      if (kept) kept->emplace_back(buf, static_cast<size_t>(len));
      continue;
    }
    *root = std::move(v);
    return Reply::kGot;
  }
}

// Reports a reply that could not be read; true when the handshake goes on.
bool reply_usable(Reply r, const char* stage) {
  switch (r) {
    case Reply::kGot:
      return true;
    case Reply::kClosed:
      return false;
    case Reply::kOversized:
      std::fprintf(stderr, "[warn] oversized subscribe/authorize line drained, not parsed\n");
      return false;
    case Reply::kTooManyNotifications:
      std::fprintf(stderr, "%s: no reply after %zu notifications, giving up\n", stage,
                   kMaxKeptNotifications);
      return false;
  }
  return false;
}

bool take_subscription(const char* line, const JsonValue* root) {
  const JsonValue* result = jobj(root, "result");
  if (!result || result->type != J_ARR || result->count < 2) {
    std::fprintf(stderr, "subscribe: could not parse extranonce1 from: %s\n", line);
    return false;
  }
  // The size is taken even when the extranonce1 then turns out unusable.
  if (result->count >= 3) mining::g_en2_len.store(json_int32(result->items[2]));
  const JsonValue* en1 = result->items[1];
  uint8_t bytes[4];
  if (en1->type != J_STR || std::strlen(en1->str) != 8 || mining::from_hex(en1->str, bytes, 4) != 0) {
    std::fprintf(stderr, "subscribe: could not parse extranonce1 from: %s\n", line);
    return false;
  }
  mining::store_en1b(bytes);
  return true;
}

}  // namespace

int do_subscribe_authorize(int slot, const char* user, const char* password,
                           std::vector<std::string>* kept) {
  if (!net_write(slot, "{\"id\":1,\"method\":\"mining.subscribe\",\"params\":[\"vornminer/" VORN_VERSION "\"]}\n"))
    return 0;

  char line[kLineBufferSize];
  JsonTree root;
  if (!reply_usable(read_reply(slot, line, &root, kept), "subscribe")) return 0;
  if (!root) {
    std::fprintf(stderr, "subscribe: could not parse response: %s\n", line);
    return 0;
  }
  if (!take_subscription(line, root.get())) return 0;

  // Both texts are cut to their widths first, then JSON-escaped, so ordinary
  // names and passwords go out exactly as typed.
  char user_cut[251], pass_cut[101];
  std::snprintf(user_cut, sizeof user_cut, "%s", user);
  std::snprintf(pass_cut, sizeof pass_cut, "%s", password[0] ? password : "x");
  char user_json[sizeof user_cut * 6], pass_json[sizeof pass_cut * 6];
  json_escape(user_cut, user_json, sizeof user_json);
  json_escape(pass_cut, pass_json, sizeof pass_json);
  char request[sizeof user_json + sizeof pass_json + 80];
  std::snprintf(request, sizeof request,
                "{\"id\":2,\"method\":\"mining.authorize\",\"params\":[\"%s\",\"%s\"]}\n", user_json,
                pass_json);
  if (!net_write(slot, request)) return 0;

  root.reset();
  if (!reply_usable(read_reply(slot, line, &root, kept), "authorize")) return 0;
  const JsonValue* result = jobj(root.get(), "result");
  if (!(result && result->type == J_BOOL && result->b == 1)) {
    std::fprintf(stderr, "authorize rejected: %s\n", line);
    return 0;
  }
  return 1;
}

}  // namespace stratum
