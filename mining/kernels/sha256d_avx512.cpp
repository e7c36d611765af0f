// SHA-256d in AVX-512 registers, 32 nonces per thread in two independent
// streams of sixteen lanes. One stream alone leaves the vector units waiting:
// every round's new e and a hang on the previous round's, so a second chain
// of the same work fills the gaps. Rotations are one vprord each, and the
// three-input functions (Ch, Maj, the triple xors of the sigmas) one
// vpternlogd. The hashing itself is the assembly loop in
// sha256d_avx512_core.S (see gen_avx512_core.py for why it is assembly): per
// group of 32 nonces, both hashes up to round 60, which gives digest word 7,
// and the word-7 test. This file fills its work area once per call and turns
// its masks into hits. Built with -mavx512f -mavx512vl only, and to nothing
// where that target is not available; the dispatcher runs it only where
// CPUID says the CPU has AVX-512 F and VL and XGETBV says the OS saves the
// opmask and ZMM registers.
#if defined(VORN_KERNEL_AVX512) && defined(__x86_64__) && defined(__AVX512F__) && \
    defined(__AVX512VL__)

#include <immintrin.h>

#include <cstddef>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256_constants.h"
#include "mining/kernels/sha256d_avx512_core.h"

namespace mining::kernels {
namespace {

constexpr int kGroup = 16 * AVX512_STREAMS;
static_assert(kGroup == kAvx512Lanes);

// The loop's work area; sha256d_avx512_core.h has the offsets.
struct alignas(64) CoreArea {
  uint32_t state3[8];
  uint32_t mid[8];
  uint32_t iv[8];
  uint32_t c[40];
  uint32_t k[64];
  uint32_t iota[AVX512_STREAMS][16];
  __m512i w_in[64][AVX512_STREAMS];
  __m512i w_out[64][AVX512_STREAMS];
};
static_assert(offsetof(CoreArea, state3) == AVX512_STATE3 && offsetof(CoreArea, mid) == AVX512_MID &&
              offsetof(CoreArea, iv) == AVX512_IV && offsetof(CoreArea, c) == AVX512_C &&
              offsetof(CoreArea, k) == AVX512_K && offsetof(CoreArea, iota) == AVX512_IOTA &&
              offsetof(CoreArea, w_in) == AVX512_WIN && offsetof(CoreArea, w_out) == AVX512_WOUT &&
              sizeof(CoreArea) == AVX512_SIZE);

inline __m512i splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

// Everything in the area that depends on the header and the limit only.
void fill_area(const PreparedHeader& h, uint32_t max_word7, CoreArea& a) {
  for (int i = 0; i < 8; ++i) {
    a.state3[i] = h.state3[i];
    a.mid[i] = h.midstate[i];
    a.iv[i] = kIV[i];
  }
  for (int t = 0; t < 64; ++t) a.k[t] = kK[t];
  for (int s = 0; s < AVX512_STREAMS; ++s) {
    for (int i = 0; i < 16; ++i) a.iota[s][i] = static_cast<uint32_t>(16 * s + i);
  }
  uint32_t* c = a.c;
  c[AVX512_C_W18P] = h.w18_part;
  c[AVX512_C_W19P] = h.w19_part;
  c[AVX512_C_HPAD] = kHeaderPad;
  c[AVX512_C_HBITS] = kHeaderBits;
  c[AVX512_C_W16] = h.w16;
  c[AVX512_C_W17] = h.w17;
  c[AVX512_C_S0_HBITS] = sigma0(kHeaderBits);
  c[AVX512_C_W31P] = h.w31_part;
  c[AVX512_C_W32P] = h.w32_part;
  c[AVX512_C_OUT_A1] = kOuterA1;
  c[AVX512_C_OUT_E1] = kOuterE1;
  c[AVX512_C_S1_DBITS] = sigma1(kDigestBits);
  c[AVX512_C_DBITS] = kDigestBits;
  c[AVX512_C_S0_DPAD] = sigma0(kDigestPad);
  c[AVX512_C_DPAD] = kDigestPad;
  c[AVX512_C_S0_DBITS] = sigma0(kDigestBits);
  c[AVX512_C_K60_IV7] = kK[60] + kIV[7];
  c[AVX512_C_LIMIT] = max_word7;
  c[AVX512_C_BYTES] = 0xFF00FF00u;
  // The message words that are the same for every nonce: the header's
  // padding and W16, W17; the digest's padding.
  const __m512i zero = _mm512_setzero_si512();
  for (int s = 0; s < AVX512_STREAMS; ++s) {
    a.w_in[4][s] = splat(kHeaderPad);
    for (int t = 5; t < 15; ++t) a.w_in[t][s] = zero;
    a.w_in[15][s] = splat(kHeaderBits);
    a.w_in[16][s] = splat(h.w16);
    a.w_in[17][s] = splat(h.w17);
    a.w_out[8][s] = splat(kDigestPad);
    for (int t = 9; t < 15; ++t) a.w_out[t][s] = zero;
    a.w_out[15][s] = splat(kDigestBits);
  }
}

}  // namespace

uint32_t scan_avx512(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                     uint32_t* hits) {
  if (count == 0) return 0;  // the loop runs at least one group
  CoreArea a;
  fill_area(h, max_word7, a);
  // Nonces past count in the last group may be wrapped ones; they are hashed,
  // never reported.
  const uint32_t groups = (count + kGroup - 1) / kGroup;
  uint32_t masks[(kMaxBatch + kGroup - 1) / kGroup];
  vorn_avx512_scan(&a, first, groups, masks);
  uint32_t found = 0;
  for (uint32_t i = 0; i < groups; ++i) {
    uint32_t mask = masks[i];
    const uint32_t done = i * kGroup;
    if (count - done < kGroup) mask &= (1u << (count - done)) - 1;
    for (; mask != 0; mask &= mask - 1) hits[found++] = first + done + static_cast<uint32_t>(__builtin_ctz(mask));
  }
  return found;
}

}  // namespace mining::kernels

#endif
