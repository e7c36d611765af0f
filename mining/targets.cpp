#include "mining/targets.h"

#include <cstring>

namespace mining {

namespace {
constexpr double kDiff1Numerator = 0xFFFFp208;  // exactly representable
constexpr double kTwoTo256 = 0x1p256;
}  // namespace

u256 diff1_target() {
  u256 t;
  t.limb[3] = 0x00000000FFFF0000ull;
  return t;
}

int target_le(const Digest& digest, const u256& target) {
  for (int i = 3; i >= 0; --i) {
    uint64_t d = 0;
    for (int b = 7; b >= 0; --b) d = (d << 8) | digest[8 * i + b];
    if (d < target.limb[i]) return 1;
    if (d > target.limb[i]) return 0;
  }
  return 1;
}

void shift_u256(u256& dst, const u256& src, int s) {
  u256 r;
  if (s > 255 || s < -255) {
    dst = r;
    return;
  }
  if (s == 0) {
    dst = src;
    return;
  }
  if (s > 0) {
    const int w = s / 64, b = s % 64;
    for (int k = 0; k < 4; ++k) {
      if (k + w > 3) continue;
      uint64_t v = src.limb[k + w] >> b;
      if (b != 0 && k + w < 3) v |= src.limb[k + w + 1] << (64 - b);
      r.limb[k] = v;
    }
  } else {
    const int t = -s, w = t / 64, b = t % 64;
    for (int k = 0; k < 4; ++k) {
      if (k - w < 0) continue;
      uint64_t v = src.limb[k - w] << b;
      if (b != 0 && k - w > 0) v |= src.limb[k - w - 1] >> (64 - b);
      r.limb[k] = v;
    }
  }
  dst = r;
}

void target_from_diff(u256& dst, double d) {
  if (!(d > 0.0)) {
    dst = diff1_target();
    return;
  }
  const double q = kDiff1Numerator / d;
  if (q <= 0.0) {
    dst = u256{};
    return;
  }
  if (q >= kTwoTo256) {
    dst.limb.fill(~0ull);
    return;
  }
  uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  u256 m;
  m.limb[0] = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  shift_u256(dst, m, 1075 - e);
}

void target_from_compact(u256& dst, uint32_t nbits) {
  const uint32_t mantissa = nbits & 0x007FFFFFu;
  if (mantissa == 0) {
    dst = u256{};
    return;
  }
  const int exponent = static_cast<int>(nbits >> 24);
  u256 m;
  m.limb[0] = mantissa;
  shift_u256(dst, m, 8 * (3 - exponent));
}

void u256_be_hex(const u256& value, char out[65]) {
  static const char digits[] = "0123456789abcdef";
  int pos = 0;
  for (int i = 3; i >= 0; --i)
    for (int nib = 15; nib >= 0; --nib) out[pos++] = digits[(value.limb[i] >> (4 * nib)) & 0xF];
  out[64] = '\0';
}

}  // namespace mining
