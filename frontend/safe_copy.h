// Bounded string copy into the fixed-width fields of the settings.
#pragma once

#include <cstddef>

namespace frontend {

// Copies at most size-1 bytes of src into dst and always terminates it.
// size must be at least 1.
void safe_copy(char* dst, size_t size, const char* src);

}  // namespace frontend
