#include "frontend/proxy_url.h"

#include <cctype>

#include "frontend/numbers.h"
#include "frontend/server_address.h"

namespace frontend {

namespace {

bool is_scheme(std::string_view text, std::string_view scheme) {
  if (text.size() != scheme.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes undone; false for a '%' without two hex digits.
bool unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

}  // namespace

bool parse_proxy_url(std::string_view text, stratum::ProxySettings* out, std::string* why) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos ||
      !(is_scheme(text.substr(0, sep), "socks5") || is_scheme(text.substr(0, sep), "socks5h"))) {
    *why = "write the proxy as socks5://HOST:PORT or socks5://USER:PASS@HOST:PORT (socks5h:// alike)";
    return false;
  }
  std::string_view rest = text.substr(sep + 3);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  stratum::ProxySettings proxy;
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view login = rest.substr(0, at);
    const size_t colon = login.find(':');
    if (colon == std::string_view::npos || !unescape(login.substr(0, colon), &proxy.user) ||
        !unescape(login.substr(colon + 1), &proxy.password) || proxy.user.empty() || proxy.user.size() > 255 ||
        proxy.password.empty() || proxy.password.size() > 255) {
      *why = "the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)";
      return false;
    }
    rest.remove_prefix(at + 1);
  }
  const ServerParse server = parse_server(rest);
  if (!server.server || server.server->host.empty() || !server.scheme.empty()) {
    *why = "the proxy needs HOST:PORT";
    return false;
  }
  const std::string& port = server.server->port;
  const int number = decimal_int(port.c_str());
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      number < 1 || number > 65535) {
    *why = "the proxy's port must be in 1-65535";
    return false;
  }
  proxy.host = server.server->host;
  proxy.port = number;
  *out = std::move(proxy);
  return true;
}

}  // namespace frontend
