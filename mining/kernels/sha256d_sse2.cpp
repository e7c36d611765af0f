// Four nonces per thread in the lanes of SSE2 registers, for x86-64 CPUs
// without SHA extensions or AVX2. Built with -msse2 only, and to nothing
// where that target is not available.
#if defined(VORN_KERNEL_SSE2) && defined(__x86_64__) && defined(__SSE2__)

#include <emmintrin.h>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256d_lanes.h"

namespace mining::kernels {
namespace {

struct Vec {
  __m128i v;
};
inline Vec operator+(Vec a, Vec b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Vec operator^(Vec a, Vec b) { return {_mm_xor_si128(a.v, b.v)}; }
inline Vec operator&(Vec a, Vec b) { return {_mm_and_si128(a.v, b.v)}; }
inline Vec operator|(Vec a, Vec b) { return {_mm_or_si128(a.v, b.v)}; }
inline Vec operator>>(Vec a, int n) { return {_mm_srli_epi32(a.v, n)}; }
inline Vec operator<<(Vec a, int n) { return {_mm_slli_epi32(a.v, n)}; }

struct Sse2Lanes {
  using T = Vec;
  static constexpr uint32_t kLanes = kSse2Lanes;
  static T splat(uint32_t x) { return {_mm_set1_epi32(static_cast<int>(x))}; }
  static T nonce_words(uint32_t first) {
    // SSE2 has no byte shuffle: swap with shifts and masks.
    const Vec n{_mm_add_epi32(_mm_set1_epi32(static_cast<int>(first)), _mm_setr_epi32(0, 1, 2, 3))};
    const Vec mid = splat(0xff00u);
    return (n << 24) | ((n & mid) << 8) | ((n >> 8) & mid) | (n >> 24);
  }
  static void store(uint32_t* out, T x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x.v); }
};

}  // namespace

uint32_t scan_sse2(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits) {
  return LaneScan<Sse2Lanes>::scan(h, first, count, max_word7, hits);
}

}  // namespace mining::kernels

#endif
