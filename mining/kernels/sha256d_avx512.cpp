// Thirty-two nonces per thread in two independent streams of sixteen AVX-512
// lanes. One stream alone leaves the vector units waiting: every round's new
// e and a hang on the previous round's, so a second chain of the same work
// fills the gaps between them. Rotations are one vprord each, and the three-
// input functions (Ch, Maj, the triple xors of the sigmas) one vpternlogd.
// Built with -mavx512f -mavx512vl only, and to nothing where that target is
// not available; the dispatcher runs it only where CPUID says the CPU has
// AVX-512 F and VL and XGETBV says the OS saves the opmask and ZMM registers.
#if defined(VORN_KERNEL_AVX512) && defined(__x86_64__) && defined(__AVX512F__) && \
    defined(__AVX512VL__)

#include <immintrin.h>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256d_lanes.h"

namespace mining::kernels {
namespace {

// GCC 12 declares the plain forms of the shifts and rotations through an
// "undefined" register that -Wuninitialized flags; the zero-masking forms
// with every lane selected are the same instructions without it.
constexpr __mmask16 kAll = 0xFFFF;

// Sixteen nonces in lo, the next sixteen in hi. Every operation works on
// both, so the compiler can schedule the two chains side by side.
struct Vec {
  __m512i lo, hi;
};
inline Vec operator+(Vec a, Vec b) { return {_mm512_add_epi32(a.lo, b.lo), _mm512_add_epi32(a.hi, b.hi)}; }
inline Vec operator^(Vec a, Vec b) { return {_mm512_xor_si512(a.lo, b.lo), _mm512_xor_si512(a.hi, b.hi)}; }
inline Vec operator&(Vec a, Vec b) { return {_mm512_and_si512(a.lo, b.lo), _mm512_and_si512(a.hi, b.hi)}; }
inline Vec operator|(Vec a, Vec b) { return {_mm512_or_si512(a.lo, b.lo), _mm512_or_si512(a.hi, b.hi)}; }
inline Vec operator>>(Vec a, int n) {
  return {_mm512_maskz_srli_epi32(kAll, a.lo, static_cast<unsigned>(n)),
          _mm512_maskz_srli_epi32(kAll, a.hi, static_cast<unsigned>(n))};
}
inline Vec operator<<(Vec a, int n) {
  return {_mm512_maskz_slli_epi32(kAll, a.lo, static_cast<unsigned>(n)),
          _mm512_maskz_slli_epi32(kAll, a.hi, static_cast<unsigned>(n))};
}

// vpternlogd's immediate is the truth table of f(x, y, z), bit 4x + 2y + z.
template <int table>
inline Vec ternary(Vec x, Vec y, Vec z) {
  return {_mm512_ternarylogic_epi32(x.lo, y.lo, z.lo, table), _mm512_ternarylogic_epi32(x.hi, y.hi, z.hi, table)};
}
constexpr int kXor3 = 0x96;
constexpr int kChoose = 0xCA;  // x ? y : z, bit by bit
constexpr int kMajority = 0xE8;

// The bytes of each lane reversed, with AVX-512 F alone: the bytes 3 and 1 of
// a rotation right by 8, and the bytes 2 and 0 of one right by 24.
inline __m512i byte_swap_lanes(__m512i x) {
  return _mm512_ternarylogic_epi32(_mm512_set1_epi32(static_cast<int>(0xFF00FF00u)), _mm512_maskz_ror_epi32(kAll, x, 8),
                                   _mm512_maskz_ror_epi32(kAll, x, 24), kChoose);
}

struct Avx512Lanes {
  using T = Vec;
  static constexpr uint32_t kLanes = kAvx512Lanes;
  static_assert(kLanes == 32, "two streams of sixteen lanes");

  static T splat(uint32_t x) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(x));
    return {v, v};
  }
  static T nonce_words(uint32_t first) {
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lo = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first)), step);
    const __m512i hi = _mm512_add_epi32(lo, _mm512_set1_epi32(16));
    return {byte_swap_lanes(lo), byte_swap_lanes(hi)};
  }
  static void store(uint32_t* out, T x) {
    _mm512_storeu_si512(out, x.lo);
    _mm512_storeu_si512(out + 16, x.hi);
  }

  template <int n>
  static T rotr(T x) {
    return {_mm512_maskz_ror_epi32(kAll, x.lo, n), _mm512_maskz_ror_epi32(kAll, x.hi, n)};
  }
  static T xor3(T x, T y, T z) { return ternary<kXor3>(x, y, z); }
  static T ch(T e, T f, T g) { return ternary<kChoose>(e, f, g); }
  static T maj(T a, T b, T c) { return ternary<kMajority>(a, b, c); }

  static uint32_t within(T h7, uint32_t max_word7) {
    const __m512i limit = _mm512_set1_epi32(static_cast<int>(max_word7));
    const uint32_t lo = _mm512_cmple_epu32_mask(byte_swap_lanes(h7.lo), limit);
    const uint32_t hi = _mm512_cmple_epu32_mask(byte_swap_lanes(h7.hi), limit);
    return lo | (hi << 16);
  }
};

}  // namespace

uint32_t scan_avx512(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                     uint32_t* hits) {
  return LaneScan<Avx512Lanes>::scan(h, first, count, max_word7, hits);
}

}  // namespace mining::kernels

#endif
