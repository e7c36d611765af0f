#include "stratum/handshake.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mining/hex.h"
#include "mining/version_rolling.h"

#include "platform/clock.h"
#include "stratum/extranonce_fields.h"
#include "stratum/json_reader.h"
#include "stratum/reply.h"
#include "stratum/submit.h"
#include "stratum/connection.h"
#include "vorn_version.h"

namespace stratum {

PoolExtensions g_extensions;

std::string json_number_text(double value) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

namespace {

// The configure reply's grant: {"version-rolling":true,"version-rolling.mask":"1fffe000"},
// ANDed with what was asked for. 0 for anything else (refused, an error, a
// pool that does not know the method).
uint32_t granted_mask(const JsonValue* root) {
  const JsonValue* result = json_member(root, "result");
  const JsonValue* on = json_member(result, "version-rolling");
  const JsonValue* mask = json_member(result, "version-rolling.mask");
  uint32_t m = 0;
  if (!on || on->type != J_BOOL || !on->b || !mask || mask->type != J_STR || mask->count != 8 ||
      !mining::be32_from_hex(mask->str, &m))
    return 0;
  return m & mining::kVersionRollingRequest;
}

enum class Reply { kGot, kClosed, kTimedOut, kStopped, kOversized, kTooManyNotifications };

// Reads lines until one is not a notification (a line whose "method" is a
// string), all within one reply deadline. Returns kGot with that line in buf
// and, if it parsed, its tree in *root.
Reply read_reply(Connection& conn, char* buf, JsonTree* root, std::vector<std::string>* kept,
                 const HandshakeSettings& settings) {
  const int64_t deadline = platform::steady_ms() + settings.reply_timeout_ms;
  size_t notifications = 0;
  for (;;) {
    const int64_t left = deadline - platform::steady_ms();
    if (left <= 0) return Reply::kTimedOut;
    const LineRead r = conn.read_line(buf, static_cast<int>(left), *settings.stop);
    if (r.end == NetEnd::kTimedOut) return Reply::kTimedOut;
    if (r.end == NetEnd::kStopped) return Reply::kStopped;
    if (r.end != NetEnd::kOk) return Reply::kClosed;
    if (r.over) return Reply::kOversized;
    JsonTree v = json_parse_tree(buf, static_cast<uint32_t>(r.len));
    const JsonValue* method = jobj(v.get(), "method");
    if (method && method->type == J_STR) {
      if (++notifications > kMaxKeptNotifications) return Reply::kTooManyNotifications;
      if (kept) kept->emplace_back(buf, static_cast<size_t>(r.len));
      continue;
    }
    *root = std::move(v);
    return Reply::kGot;
  }
}

// A plain connection to a TLS port: the server answered the subscribe with a
// TLS record (usually an alert) or closed. Said in place of the raw bytes.
bool report_tls_server(Connection& conn, const HandshakeSettings& settings) {
  if (!conn.peer_spoke_tls()) return false;
  std::fprintf(stderr, "subscribe: %s speaks TLS: add --tls (or write the server as stratum+ssl://%s)\n",
               settings.endpoint, settings.endpoint);
  return true;
}

// Reports a reply that could not be read; true when the handshake goes on.
bool reply_usable(Connection& conn, Reply r, const char* stage, const HandshakeSettings& settings) {
  switch (r) {
    case Reply::kGot:
      return true;
    case Reply::kStopped:
      return false;
    case Reply::kClosed:
      if (!report_tls_server(conn, settings))
        std::fprintf(stderr, "%s: %s closed the connection without a reply\n", stage, settings.endpoint);
      return false;
    case Reply::kTimedOut:
      if (report_tls_server(conn, settings)) return false;
      std::fprintf(stderr, "%s: no reply from %s within %d s\n", stage, settings.endpoint,
                   settings.reply_timeout_ms / 1000);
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

// The subscribe reply's result: [subscriptions, extranonce1, extranonce2 size].
bool take_subscription(const char* line, const JsonValue* root, Subscription* sub) {
  const JsonValue* result = jobj(root, "result");
  if (!result || result->type != J_ARR || result->count < 2 ||
      !read_extranonce1(result->items[1], &sub->extranonce)) {
    std::fprintf(stderr, "subscribe: could not parse extranonce1 from: %s\n", line);
    return false;
  }
  // Without a size the usual 4 bytes; every share of a size the miner
  // cannot honour exactly would be rejected, so such a pool is refused.
  sub->extranonce.en2_len = 4;
  if (result->count >= 3 && !read_extranonce2_size(result->items[2], &sub->extranonce.en2_len)) {
    std::fprintf(stderr, "subscribe: extranonce2 size %d is not supported (1 to %d bytes): %s\n",
                 sub->extranonce.en2_len, mining::kMaxExtranonce, line);
    return false;
  }
  return true;
}

// Step 1: mining.configure (with version rolling asked for, BIP 310: before
// the subscribe), then the subscribe.
bool send_configure_and_subscribe(Connection& conn, bool configure, const HandshakeSettings& settings) {
  if (configure) {
    char request[200];
    std::snprintf(request, sizeof request,
                  "{\"id\":%d,\"method\":\"mining.configure\",\"params\":[[\"version-rolling\"],"
                  "{\"version-rolling.mask\":\"%08x\",\"version-rolling.min-bit-count\":2}]}\n",
                  kConfigureId, mining::kVersionRollingRequest);
    if (conn.send_line(request, *settings.stop) != NetEnd::kOk) return false;
  }
  return conn.send_line("{\"id\":1,\"method\":\"mining.subscribe\",\"params\":[\"vornminer/" VORN_VERSION "\"]}\n",
                       *settings.stop) == NetEnd::kOk;
}

// Step 2: the configure reply, when one was asked for, and the subscribe
// reply; the latter's tree in *root (null when it did not parse), its text in line.
bool read_configure_and_subscribe(Connection& conn, bool configure, char* line, JsonTree* root, Subscription* assigned,
                                  std::vector<std::string>* kept, const HandshakeSettings& settings) {
  if (!configure) return reply_usable(conn, read_reply(conn, line, root, kept, settings), "subscribe", settings);
  if (!reply_usable(conn, read_reply(conn, line, root, kept, settings), "configure", settings)) return false;
  // Replies come in order; a pool that ignored the configure answers the
  // subscribe first (its id tells), and then there is no rolling.
  const bool answered = reply_id(root->get()) != 1;
  assigned->version_mask = answered ? granted_mask(root->get()) : 0;
  if (assigned->version_mask != 0)
    std::fprintf(stderr, "[version] %s grants version rolling, mask %08x\n", settings.endpoint,
                 assigned->version_mask);
  else
    std::fprintf(stderr, "[version] %s does not grant version rolling; mining without it\n", settings.endpoint);
  if (!answered) return true;
  root->reset();
  return reply_usable(conn, read_reply(conn, line, root, kept, settings), "subscribe", settings);
}

// Step 3: mining.authorize and its reply. Both texts are cut to their widths
// first, then JSON-escaped, so ordinary names and passwords go out exactly as
// typed.
bool authorize(Connection& conn, const char* user, const char* password, std::vector<std::string>* kept,
               const HandshakeSettings& settings) {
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
  if (conn.send_line(request, *settings.stop) != NetEnd::kOk) return false;

  char line[kLineBufferSize];
  JsonTree root;
  if (!reply_usable(conn, read_reply(conn, line, &root, kept, settings), "authorize", settings)) return false;
  const JsonValue* result = jobj(root.get(), "result");
  if (!(result && result->type == J_BOOL && result->b == 1)) {
    std::fprintf(stderr, "authorize rejected: %s\n", line);
    // Said once: a typo in the wallet address or worker name is the usual cause.
    static std::atomic<bool> hinted{false};
    if (!hinted.exchange(true))
      std::fprintf(stderr,
                   "hint: %s refused the worker '%s': check the wallet address and the worker name "
                   "(wallet.workername)\n",
                   settings.endpoint, user);
    return false;
  }
  return true;
}

// Step 4: the requests after the authorize; their replies reach the message
// reader, which counts only replies to submits, so an error (a pool that
// does not know the method) changes nothing.
bool send_extensions(Connection& conn, const HandshakeSettings& settings) {
  if (g_extensions.suggest_difficulty > 0) {
    const std::string text = "{\"id\":" + std::to_string(kSuggestDifficultyId) +
                             ",\"method\":\"mining.suggest_difficulty\",\"params\":[" +
                             json_number_text(g_extensions.suggest_difficulty) + "]}\n";
    if (conn.send_line(text.c_str(), *settings.stop) != NetEnd::kOk) return false;
  }
  if (g_extensions.extranonce_subscribe) {
    char text[96];
    std::snprintf(text, sizeof text, "{\"id\":%d,\"method\":\"mining.extranonce.subscribe\",\"params\":[]}\n",
                  kExtranonceSubscribeId);
    if (conn.send_line(text, *settings.stop) != NetEnd::kOk) return false;
  }
  return true;
}

}  // namespace

int do_subscribe_authorize(Connection& conn, const char* user, const char* password,
                           std::vector<std::string>* kept, Subscription* sub,
                           const HandshakeSettings& settings) {
  const bool configure = g_extensions.version_rolling;
  if (!send_configure_and_subscribe(conn, configure, settings)) return 0;
  char line[kLineBufferSize];
  JsonTree root;
  Subscription assigned;
  if (!read_configure_and_subscribe(conn, configure, line, &root, &assigned, kept, settings)) return 0;
  if (!root) {
    if (report_tls_server(conn, settings)) return 0;
    std::fprintf(stderr, "subscribe: could not parse response: %s\n", line);
    return 0;
  }
  if (!take_subscription(line, root.get(), &assigned)) return 0;
  if (!authorize(conn, user, password, kept, settings) || !send_extensions(conn, settings)) return 0;
  if (sub) *sub = assigned;
  return 1;
}

}  // namespace stratum
