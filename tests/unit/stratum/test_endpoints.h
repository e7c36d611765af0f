// The stratum unit tests' servers, written the way the option reader fills
// an Endpoint.
#pragma once

#include <cstdio>

#include "stratum/network.h"

namespace stratum::test {

inline Endpoint server(const char* host, int port, int tls = 0) {
  Endpoint ep{};
  std::snprintf(ep.host, sizeof ep.host, "%s", host);
  ep.port = port;
  ep.tls = tls;
  return ep;
}

}  // namespace stratum::test
