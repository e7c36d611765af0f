// Small pieces the fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace fuzz {

// Length of the next piece fgets would return from text[pos..size) with a
// buffer holding piece_max characters: up to and including a line feed, or
// piece_max characters, or the rest.
inline size_t fgets_piece(const char* text, size_t size, size_t pos, size_t piece_max) {
  size_t take = 0;
  while (take < piece_max && pos + take < size) {
    ++take;
    if (text[pos + take - 1] == '\n') break;
  }
  return take;
}

// A fresh private directory under $TMPDIR (or /tmp) named after the target;
// the fuzzer cannot run without one.
inline std::string make_temp_dir(const char* target) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-" + target + ".XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}

}  // namespace fuzz
