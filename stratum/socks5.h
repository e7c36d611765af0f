// The SOCKS5 client (RFC 1928, with the user name and password method of
// RFC 1929) that every pool connection goes through when a proxy is set:
// the request bytes and the reading of the proxy's replies as pure
// functions, and one call that runs the whole exchange over a socket that
// is already connected to the proxy.
//
// The pool's host is always sent to the proxy as a name (address type 3),
// also when it is an address literal: the proxy resolves it, nothing is
// looked up locally, and .onion names reach Tor. socks5:// and socks5h://
// therefore behave the same.
//
// The proxy's replies are outside input: every read asks for exactly the
// bytes the reply still lacks (at most 262 for the longest reply), so a
// proxy that sends more than it should leaves the rest to the pool's reader,
// and one that sends less runs into the deadline.
//
// Threads: g_proxy is written by the front end before any connection is
// made and only read afterwards; the functions keep no state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"

namespace stratum {

// The proxy every connection goes through; host empty for none.
struct ProxySettings {
  std::string host;  // name or address literal, without brackets
  int port = 0;
  std::string user;  // empty: no user name and password offered
  std::string password;
  // Why the proxy setting could not be read, when it could not: then no
  // connection is made at all, so that a miner meant to go through a proxy
  // never connects without it.
  std::string unusable;
};
extern ProxySettings g_proxy;

// Whether a proxy is set (or one was meant to be).
inline bool proxy_enabled() { return !g_proxy.host.empty() || !g_proxy.unusable.empty(); }

// "proxy 127.0.0.1:1080", for reasons and lines. Never the user name or the
// password.
std::string proxy_label(const ProxySettings& proxy);

// The method selection message: no authentication, and user name and
// password as well when `with_password`.
std::vector<uint8_t> socks5_greeting(bool with_password);

// The user name and password request (RFC 1929). Each field 1-255 bytes.
std::vector<uint8_t> socks5_login_request(std::string_view user, std::string_view password);

// The CONNECT request for `host` (1-255 bytes, sent as a name) and `port`.
std::vector<uint8_t> socks5_connect_request(std::string_view host, int port);

// What a reply read so far says: more bytes are needed (`need` is the
// length the whole reply has, as far as it is known), it is complete and
// good, or it refuses (`why` in words for the operator).
struct ReplyCheck {
  enum Step { kNeedMore, kDone, kFailed } step = kNeedMore;
  size_t need = 0;
  std::string why;
  int method = -1;  // for the method reply: the method the proxy chose
};

// The reply to the greeting (2 bytes). `offered_password`: whether the
// greeting offered the user name and password method.
ReplyCheck check_method_reply(std::span<const uint8_t> reply, bool offered_password);
// The reply to the login (2 bytes).
ReplyCheck check_login_reply(std::span<const uint8_t> reply);
// The reply to CONNECT: 4 bytes, then the bound address by its type.
ReplyCheck check_connect_reply(std::span<const uint8_t> reply);

// The words of a CONNECT reply code ("host unreachable"), or "" for one
// RFC 1928 does not define.
std::string_view socks5_reply_words(int code);

// Runs the exchange on `s`, a socket connected to the proxy (blocking or
// not; it is left non-blocking), asking the proxy to connect to host:port.
// Gives up at `deadline_ms` (platform::steady_ms time) and within a second
// of a stop request. True when the tunnel is open; otherwise false with
// *why (when given) saying why, in words. The socket stays open either way.
bool socks5_open_tunnel(platform::Socket s, const ProxySettings& proxy, const char* host, int port,
                        const std::atomic<int32_t>& stop, int64_t deadline_ms, std::string* why);

}  // namespace stratum
