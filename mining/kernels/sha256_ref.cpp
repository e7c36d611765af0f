#include "mining/kernels/sha256_ref.h"

#include <cstring>

#include "mining/kernels/sha256_constants.h"

namespace mining::kernels {

void sha256_ref_rounds(uint32_t s[8], const uint32_t* w, int first, int last) {
  uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
  for (int t = first; t < last; ++t) {
    const uint32_t t1 = h + big_sigma1(e) + ch(e, f, g) + kK[t] + w[t];
    const uint32_t t2 = big_sigma0(a) + maj(a, b, c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const uint32_t out[8] = {a, b, c, d, e, f, g, h};
  std::memcpy(s, out, sizeof out);
}

void sha256_ref_compress(uint32_t state[8], const uint8_t block[64]) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t) w[t] = load_be32(block + 4 * t);
  for (int t = 16; t < 64; ++t) w[t] = sigma1(w[t - 2]) + w[t - 7] + sigma0(w[t - 15]) + w[t - 16];
  uint32_t s[8];
  std::memcpy(s, state, sizeof s);
  sha256_ref_rounds(s, w, 0, 64);
  for (int i = 0; i < 8; ++i) state[i] += s[i];
}

void sha256_ref(const uint8_t* data, size_t len, uint8_t out[32]) {
  uint32_t state[8];
  std::memcpy(state, kIV, sizeof state);
  size_t done = 0;
  for (; len - done >= 64; done += 64) sha256_ref_compress(state, data + done);
  // The tail, the 0x80 marker and the 64-bit bit length take one block, or
  // two when fewer than 9 bytes are left after the tail.
  uint8_t last[128] = {};
  const size_t tail = len - done;
  if (tail > 0) std::memcpy(last, data + done, tail);
  last[tail] = 0x80;
  const size_t last_len = tail < 56 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(len) * 8;
  for (int i = 0; i < 8; ++i) last[last_len - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t off = 0; off < last_len; off += 64) sha256_ref_compress(state, last + off);
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<uint8_t>(state[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(state[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(state[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(state[i]);
  }
}

void sha256d_ref(const uint8_t* data, size_t len, uint8_t out[32]) {
  uint8_t inner[32];
  sha256_ref(data, len, inner);
  sha256_ref(inner, sizeof inner, out);
}

}  // namespace mining::kernels
