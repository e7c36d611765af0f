// Byte-order helpers for the header's fixed-width fields.
#pragma once

#include <cstdint>

namespace mining {

// A 32-bit header field (version, bits, nonce) in little-endian order.
inline void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace mining
