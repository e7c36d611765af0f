// Eight nonces per thread in the lanes of AVX2 registers, for CPUs without
// SHA extensions. Built with -mavx2 only, and to nothing where that target
// is not available; the dispatcher runs it only where CPUID and XGETBV say
// the CPU has AVX2 and the OS saves the YMM registers.
#if defined(VORN_KERNEL_AVX2) && defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256d_lanes.h"

namespace mining::kernels {
namespace {

struct Vec {
  __m256i v;
};
inline Vec operator+(Vec a, Vec b) { return {_mm256_add_epi32(a.v, b.v)}; }
inline Vec operator^(Vec a, Vec b) { return {_mm256_xor_si256(a.v, b.v)}; }
inline Vec operator&(Vec a, Vec b) { return {_mm256_and_si256(a.v, b.v)}; }
inline Vec operator|(Vec a, Vec b) { return {_mm256_or_si256(a.v, b.v)}; }
inline Vec operator>>(Vec a, int n) { return {_mm256_srli_epi32(a.v, n)}; }
inline Vec operator<<(Vec a, int n) { return {_mm256_slli_epi32(a.v, n)}; }

struct Avx2Lanes {
  using T = Vec;
  static constexpr uint32_t kLanes = kAvx2Lanes;
  static T splat(uint32_t x) { return {_mm256_set1_epi32(static_cast<int>(x))}; }
  static T nonce_words(uint32_t first) {
    const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)),
                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Reverse the bytes of each 32-bit lane (the shuffle works per 128-bit half).
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                          3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    return {_mm256_shuffle_epi8(n, swap)};
  }
  static void store(uint32_t* out, T x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x.v);
  }
};

}  // namespace

uint32_t scan_avx2(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits) {
  return LaneScan<Avx2Lanes>::scan(h, first, count, max_word7, hits);
}

}  // namespace mining::kernels

#endif
