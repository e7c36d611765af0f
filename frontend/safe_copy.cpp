#include "frontend/safe_copy.h"

#include <cstring>

namespace frontend {

void safe_copy(char* dst, size_t size, const char* src) {
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

}  // namespace frontend
