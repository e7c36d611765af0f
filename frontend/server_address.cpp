#include "frontend/server_address.h"

#include <cctype>

#include "frontend/numbers.h"

namespace frontend {

namespace {

struct Scheme {
  const char* name;
  bool tls;
  bool rpc;  // a node's JSON-RPC endpoint, not a Stratum pool
};
constexpr Scheme kSchemes[] = {{"stratum+tcp", false, false}, {"stratum+ssl", true, false},
                               {"stratum+tls", true, false},  {"tcp", false, false},
                               {"http", false, true},         {"https", true, true}};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Takes "scheme://" off the front. False for a scheme we do not speak.
bool take_scheme(std::string_view* text, bool* tls, bool* rpc, std::string* scheme) {
  const size_t sep = text->find("://");
  if (sep == std::string_view::npos) return true;
  *scheme = std::string(text->substr(0, sep));
  for (const Scheme& s : kSchemes) {
    if (same_ignoring_case(*scheme, s.name)) {
      *tls = s.tls;
      *rpc = s.rpc;
      text->remove_prefix(sep + 3);
      return true;
    }
  }
  return false;
}

void drop_trailing_slashes(std::string_view* text) {
  while (!text->empty() && text->back() == '/') text->remove_suffix(1);
}

}  // namespace

std::optional<HostPort> split_host_port(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return HostPort{text.substr(0, colon), text.substr(colon + 1)};
}

ServerParse parse_server(std::string_view text) {
  ServerParse out;
  ServerText server;
  if (!take_scheme(&text, &server.tls, &server.rpc, &out.scheme)) {
    out.error = ServerError::kBadScheme;
    return out;
  }
  drop_trailing_slashes(&text);
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      out.error = ServerError::kBadBracket;
      return out;
    }
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) {
      out.error = ServerError::kNoPort;
      return out;
    }
    if (after.front() != ':') {
      out.error = ServerError::kBadBracket;
      return out;
    }
    server.host = std::string(text.substr(1, close - 1));
    server.port = std::string(after.substr(1));
    out.server = server;
    return out;
  }
  const std::optional<HostPort> parts = split_host_port(text);
  if (!parts) {
    out.error = ServerError::kNoPort;
    return out;
  }
  server.host = std::string(parts->host);
  server.port = std::string(parts->port);
  out.server = server;
  return out;
}

std::string server_error_text(const ServerParse& parse, std::string_view what, std::string_view text) {
  std::string line(what);
  switch (parse.error) {
    case ServerError::kNoPort:
      line += " expects host:port";
      break;
    case ServerError::kBadScheme:
      line += ": '" + parse.scheme + "://' is not a scheme the miner speaks (in " + std::string(text) +
              "); write the server as host:port, stratum+tcp://host:port, tcp://host:port, or "
              "stratum+ssl:// or stratum+tls:// for TLS, or http://host:port or https://host:port for a node's "
              "JSON-RPC";
      break;
    case ServerError::kBadBracket:
      line += ": write an IPv6 server as [address]:port (in " + std::string(text) + ")";
      break;
  }
  return line;
}

bool read_host_field(std::string_view field, std::string* host, int* port, bool* tls, bool* rpc) {
  std::string scheme;
  bool scheme_tls = false;
  bool scheme_rpc = false;
  if (!take_scheme(&field, &scheme_tls, &scheme_rpc, &scheme)) return false;
  if (scheme_tls) *tls = true;
  if (rpc) *rpc = scheme_rpc;
  drop_trailing_slashes(&field);
  std::string_view name = field;
  std::string_view own_port;
  if (!field.empty() && field.front() == '[') {
    const size_t close = field.find(']');
    if (close != std::string_view::npos) {
      name = field.substr(1, close - 1);
      if (close + 1 < field.size() && field[close + 1] == ':') own_port = field.substr(close + 2);
    }
  } else if (field.find(':') != std::string_view::npos && field.find(':') == field.rfind(':')) {
    // One colon: host:port. Two or more: an IPv6 address without brackets.
    const size_t colon = field.find(':');
    name = field.substr(0, colon);
    own_port = field.substr(colon + 1);
  }
  *host = std::string(name);
  if (*port <= 0 && !own_port.empty()) *port = decimal_int(std::string(own_port).c_str());
  return true;
}

}  // namespace frontend
