// 256-bit targets: the digest-versus-target test, shifts, and the two ways a
// target is given to us (pool difficulty and the header's compact nBits).
// Pure functions on caller-owned values; called from every thread.
#pragma once

#include <array>
#include <cstdint>

namespace mining {

// Unsigned 256-bit number, limb 0 least significant.
struct u256 {
  std::array<uint64_t, 4> limb{};
  friend bool operator==(const u256&, const u256&) = default;
};

// A SHA-256d digest in the byte order the hash produced it. Compared with a
// target as a little-endian number (byte 31 most significant), never reversed.
using Digest = std::array<uint8_t, 32>;

// 0xFFFF * 2^208: the target of difficulty 1.
u256 diff1_target();

// 1 when the digest read as a little-endian number is <= target, else 0.
int target_le(const Digest& digest, const u256& target);

// dst = src >> s for s > 0, src << -s for s < 0; |s| > 255 gives zero.
// dst may be the same object as src.
void shift_u256(u256& dst, const u256& src, int s);

// floor(0xFFFF * 2^208 / d) from one double division; d <= 0 or NaN gives the
// difficulty-1 target, an underflowing quotient zero, an overflowing one all ones.
void target_from_diff(u256& dst, double d);

// The target a compact nBits value encodes (bit 23 ignored, no sign, no overflow flag).
void target_from_compact(u256& dst, uint32_t nbits);

// 64 lowercase hex digits, most significant first, NUL-terminated.
void u256_be_hex(const u256& value, char out[65]);

}  // namespace mining
