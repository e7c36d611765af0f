// The one reading of a server given as text ("host:port"), for the command
// line and the wizard alike. Main thread only.
#pragma once

#include <optional>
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

}  // namespace frontend
