// Reading a JSON value as a whole number the way pools' integers are read:
// a number truncated toward zero, a boolean as 0 or 1, anything else 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "stratum/json_reader.h"

namespace stratum {

inline int32_t json_int32(const JsonValue* v) {
  if (!v) return 0;
  if (v->type == J_BOOL) return v->b ? 1 : 0;
  if (v->type != J_NUM || std::isnan(v->num)) return 0;
  // Out-of-range values are clamped: a double outside int32 cannot be converted.
  if (v->num >= 2147483647.0) return INT32_MAX;
  if (v->num <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v->num);
}

}  // namespace stratum
