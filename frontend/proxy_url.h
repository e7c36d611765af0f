// The --proxy option's value: "socks5://[USER:PASS@]HOST:PORT", or
// "socks5h://..." (curl's name for "the proxy resolves the pool's name",
// which both forms do here). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "stratum/socks5.h"

namespace frontend {

// Reads the proxy URL: the scheme in any case, "[::1]:1080" for an IPv6
// proxy, USER and PASS running to the last '@' with %XX escapes allowed
// (each 1-255 bytes, as the login of RFC 1929 carries them). False with
// *why saying what is wrong; *why never quotes the user name or password.
bool parse_proxy_url(std::string_view text, stratum::ProxySettings* out, std::string* why);

}  // namespace frontend
