// The SOCKS5 exchange: method selection, the optional login, CONNECT.
// See socks5.h for what is sent and how the replies are read.
#include "stratum/socks5.h"

#include <cstdio>

#include "platform/clock.h"

namespace stratum {

ProxySettings g_proxy;

namespace {

constexpr uint8_t kVersion = 5;
constexpr uint8_t kLoginVersion = 1;  // RFC 1929's subnegotiation version
constexpr uint8_t kNoAuthentication = 0x00;
constexpr uint8_t kUserPassword = 0x02;
constexpr uint8_t kNoAcceptableMethod = 0xFF;
constexpr uint8_t kConnect = 1;
constexpr uint8_t kAddressV4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressV6 = 4;

// The longest wait between looks at the stop flag and the deadline.
constexpr int kWaitStepMs = 500;

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", b);
  return text;
}

ReplyCheck need(size_t total) { return ReplyCheck{ReplyCheck::kNeedMore, total, {}, -1}; }
ReplyCheck done() { return ReplyCheck{ReplyCheck::kDone, 0, {}, -1}; }
ReplyCheck failed(std::string why) { return ReplyCheck{ReplyCheck::kFailed, 0, std::move(why), -1}; }

void append_field(std::vector<uint8_t>& out, std::string_view field) {
  out.push_back(static_cast<uint8_t>(field.size()));
  out.insert(out.end(), field.begin(), field.end());
}

enum class Wait { kReady, kStopped, kTimedOut, kFailed };

Wait wait_for(platform::Socket s, bool for_write, const std::atomic<int32_t>& stop, int64_t deadline_ms) {
  if (stop.load(std::memory_order_relaxed)) return Wait::kStopped;
  const int64_t left = deadline_ms - platform::steady_ms();
  if (left <= 0) return Wait::kTimedOut;
  const int step = left < kWaitStepMs ? static_cast<int>(left) : kWaitStepMs;
  const int r = for_write ? platform::wait_writable(s, step) : platform::wait_readable(s, step);
  return r < 0 ? Wait::kFailed : Wait::kReady;
}

std::string wait_reason(Wait w, const char* doing) {
  switch (w) {
    case Wait::kStopped:
      return "stopped";
    case Wait::kTimedOut:
      return std::string("no answer from the proxy within the handshake timeout (") + doing + ")";
    default:
      return std::string("the connection to the proxy failed (") + doing + ")";
  }
}

// Sends all of `bytes`, or says why not.
bool send_all(platform::Socket s, const std::vector<uint8_t>& bytes, const std::atomic<int32_t>& stop,
              int64_t deadline_ms, std::string* why) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const long n = platform::send_some(s, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n != platform::kWouldBlock) {
      *why = "the proxy closed the connection";
      return false;
    }
    const Wait w = wait_for(s, true, stop, deadline_ms);
    if (w != Wait::kReady) {
      *why = wait_reason(w, "sending");
      return false;
    }
  }
  return true;
}

// Reads one reply, never more bytes than `check` says it has, until the
// check is done or fails.
ReplyCheck read_reply(platform::Socket s, ReplyCheck (*check)(std::span<const uint8_t>, bool), bool arg,
                      const std::atomic<int32_t>& stop, int64_t deadline_ms, const char* doing) {
  uint8_t reply[300];
  size_t have = 0;
  for (;;) {
    ReplyCheck c = check(std::span<const uint8_t>(reply, have), arg);
    if (c.step != ReplyCheck::kNeedMore) return c;
    if (c.need > sizeof reply) return failed("the proxy's reply is too long");
    while (have < c.need) {
      const long n = platform::recv_some(s, reply + have, c.need - have);
      if (n > 0) {
        have += static_cast<size_t>(n);
        continue;
      }
      if (n == 0)
        return failed(std::string("the proxy closed the connection (") + doing + ": " +
                      (have == 0 ? "no reply" : "a cut-off reply") + ")");
      if (n != platform::kWouldBlock) return failed(std::string("the connection to the proxy failed (") + doing + ")");
      const Wait w = wait_for(s, false, stop, deadline_ms);
      if (w != Wait::kReady) return failed(wait_reason(w, doing));
    }
  }
}

}  // namespace

std::string proxy_label(const ProxySettings& proxy) {
  const bool v6 = proxy.host.find(':') != std::string::npos;
  return "proxy " + (v6 ? "[" + proxy.host + "]" : proxy.host) + ":" + std::to_string(proxy.port);
}

std::vector<uint8_t> socks5_greeting(bool with_password) {
  if (with_password) return {kVersion, 2, kNoAuthentication, kUserPassword};
  return {kVersion, 1, kNoAuthentication};
}

std::vector<uint8_t> socks5_login_request(std::string_view user, std::string_view password) {
  std::vector<uint8_t> out{kLoginVersion};
  append_field(out, user);
  append_field(out, password);
  return out;
}

std::vector<uint8_t> socks5_connect_request(std::string_view host, int port) {
  std::vector<uint8_t> out{kVersion, kConnect, 0, kAddressName};
  append_field(out, host);
  out.push_back(static_cast<uint8_t>((port >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(port & 0xFF));
  return out;
}

ReplyCheck check_method_reply(std::span<const uint8_t> reply, bool offered_password) {
  if (reply.size() < 2) return need(2);
  if (reply[0] != kVersion)
    return failed("this is not a SOCKS5 proxy (its reply starts with " + hex_byte(reply[0]) + ")");
  const uint8_t method = reply[1];
  if (method == kNoAcceptableMethod)
    return failed(offered_password ? "the proxy accepts neither no login nor this user name and password"
                                   : "the proxy wants a login (give it as socks5://USER:PASS@HOST:PORT)");
  if (method != kNoAuthentication && !(method == kUserPassword && offered_password))
    return failed("the proxy chose a login method it was not offered (" + hex_byte(method) + ")");
  ReplyCheck c = done();
  c.method = method;
  return c;
}

ReplyCheck check_login_reply(std::span<const uint8_t> reply) {
  if (reply.size() < 2) return need(2);
  if (reply[0] != kLoginVersion)
    return failed("the proxy's answer to the login is not RFC 1929's (it starts with " + hex_byte(reply[0]) +
                  ")");
  if (reply[1] != 0) return failed("the proxy refused the user name or password");
  return done();
}

ReplyCheck check_connect_reply(std::span<const uint8_t> reply) {
  if (reply.size() < 4) return need(4);
  if (reply[0] != kVersion)
    return failed("the proxy's answer to CONNECT is not SOCKS5's (it starts with " + hex_byte(reply[0]) + ")");
  const uint8_t code = reply[1];
  if (code != 0) {
    const std::string_view words = socks5_reply_words(code);
    return failed("connection refused by the proxy (" +
                  (words.empty() ? "reply code " + hex_byte(code) + ", which SOCKS5 does not define"
                                 : std::string(words)) +
                  ")");
  }
  // The address the proxy connected from; it is read to leave the stream
  // at the pool's first byte, and not used.
  switch (reply[3]) {
    case kAddressV4:
      return reply.size() < 10 ? need(10) : done();
    case kAddressV6:
      return reply.size() < 22 ? need(22) : done();
    case kAddressName: {
      if (reply.size() < 5) return need(5);
      const size_t total = 5 + size_t{reply[4]} + 2;
      return reply.size() < total ? need(total) : done();
    }
    default:
      return failed("the proxy's answer to CONNECT has an unknown address type (" + hex_byte(reply[3]) + ")");
  }
}

std::string_view socks5_reply_words(int code) {
  switch (code) {
    case 0: return "succeeded";
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "TTL expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return "";
  }
}

bool socks5_open_tunnel(platform::Socket s, const ProxySettings& proxy, const char* host, int port,
                        const std::atomic<int32_t>& stop, int64_t deadline_ms, std::string* why) {
  std::string reason;
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const std::string_view name(host);
  if (name.empty() || name.size() > 255) return fail("the pool's name is too long for SOCKS5");
  if (!platform::set_blocking(s, false)) return fail("the connection to the proxy failed");

  const bool with_password = !proxy.user.empty();
  if (!send_all(s, socks5_greeting(with_password), stop, deadline_ms, &reason)) return fail(reason);
  const ReplyCheck method = read_reply(
      s, [](std::span<const uint8_t> r, bool offered) { return check_method_reply(r, offered); }, with_password,
      stop, deadline_ms, "choosing a login method");
  if (method.step != ReplyCheck::kDone) return fail(method.why);

  if (method.method == kUserPassword) {
    if (!send_all(s, socks5_login_request(proxy.user, proxy.password), stop, deadline_ms, &reason))
      return fail(reason);
    const ReplyCheck login = read_reply(
        s, [](std::span<const uint8_t> r, bool) { return check_login_reply(r); }, false, stop, deadline_ms,
        "logging in");
    if (login.step != ReplyCheck::kDone) return fail(login.why);
  }

  if (!send_all(s, socks5_connect_request(name, port), stop, deadline_ms, &reason)) return fail(reason);
  const ReplyCheck connected = read_reply(
      s, [](std::span<const uint8_t> r, bool) { return check_connect_reply(r); }, false, stop, deadline_ms,
      "connecting to the pool");
  if (connected.step != ReplyCheck::kDone) return fail(connected.why);
  return true;
}

}  // namespace stratum
