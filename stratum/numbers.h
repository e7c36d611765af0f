// Whole numbers written as text, typed by the user, read from options and the
// configuration file, or sent by a pool (client.reconnect's port and wait as
// text): the decimal prefix of the text (leading blanks and a sign allowed, 0
// when there is none), as atoi reads it, except that a prefix beyond the
// range of int is clamped to it instead of being undefined.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace stratum {

inline int decimal_int(const char* text) {
  const int saved = errno;
  const long v = std::strtol(text, nullptr, 10);
  errno = saved;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace stratum
