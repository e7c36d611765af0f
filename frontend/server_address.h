// The one reading of a server given as text, for the command line, the
// wizard and the configuration file: "host:port" as the miner always took
// it, and the URL forms pools print on their web pages. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frontend {

// A server text split at its last colon, so that "::1:3333" is host ::1 and
// port 3333. Both views point into the text; `port` runs to its end.
struct HostPort {
  std::string_view host;
  std::string_view port;
};

// Nothing when the text has no colon. Neither part is checked here.
std::optional<HostPort> split_host_port(std::string_view text);

// A server as a user may write it:
//   host:port                       (split at the last colon: ::1:3333)
//   [ipv6]:port
//   stratum+tcp://host:port, tcp://host:port
//   stratum+ssl://host:port, stratum+tls://host:port  (TLS for this server)
//   http://host:port, https://host:port  (a node's JSON-RPC; https with TLS)
// A trailing "/" is dropped. The scheme is matched ignoring case.
struct ServerText {
  std::string host;
  std::string port;  // the text after the colon, read as a number by the caller
  bool tls = false;  // the scheme asks for TLS
  bool rpc = false;  // http:// or https://: a node's JSON-RPC endpoint
};

enum class ServerError {
  kNoPort,     // no colon (after the scheme): "host:port" expected
  kBadScheme,  // a scheme other than the six above
  kBadBracket, // "[" without its "]", or text between "]" and the colon
};

struct ServerParse {
  std::optional<ServerText> server;
  ServerError error = ServerError::kNoPort;
  std::string scheme;  // with kBadScheme: the scheme as written
};

ServerParse parse_server(std::string_view text);

// The line saying why a server text was refused (without a line feed), for
// the option or prompt named `what` ("--url", "-o", "server").
std::string server_error_text(const ServerParse& parse, std::string_view what, std::string_view text);

// The configuration file's host field: a host, optionally with a scheme
// (which may ask for TLS), brackets around an IPv6 address, a trailing "/",
// or a ":port" of its own (used when the port key is missing). The host is
// written into *host; *port and *tls are raised, never cleared; *rpc (when
// given) says whether the scheme names a node's JSON-RPC. False (and
// nothing written) for a scheme the miner does not speak.
bool read_host_field(std::string_view field, std::string* host, int* port, bool* tls, bool* rpc = nullptr);

}  // namespace frontend
