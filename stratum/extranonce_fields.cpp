#include "stratum/extranonce_fields.h"

#include "mining/hex.h"
#include "stratum/json_number.h"

namespace stratum {

bool read_extranonce1(const JsonValue* v, mining::Extranonce* out) {
  if (!v || v->type != J_STR || v->count % 2 != 0 || v->count > 2 * mining::kMaxExtranonce) return false;
  uint8_t bytes[mining::kMaxExtranonce];
  const size_t n = static_cast<size_t>(v->count / 2);
  if (mining::from_hex(v->str, bytes, n) != 0) return false;
  for (size_t i = 0; i < n; ++i) out->en1[i] = bytes[i];
  out->en1_len = static_cast<int32_t>(n);
  return true;
}

bool read_extranonce2_size(const JsonValue* v, int32_t* size) {
  *size = json_int32(v);
  return *size >= 1 && *size <= mining::kMaxExtranonce;
}

}  // namespace stratum
