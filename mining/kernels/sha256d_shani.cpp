// SHA-256d with the x86 SHA extensions, four nonces per thread side by side.
// sha256rnds2 runs two rounds on the state held as ABEF and CDGH (lanes 0..3:
// f,e,b,a and h,g,d,c). Its result takes about four cycles while the unit can
// start one per cycle, so a single nonce would leave it idle most of the
// time; four streams fill it, and more run out of registers.
// The hashing itself is the assembly loop in sha256d_shani_core.S (see
// gen_shani_core.py for why it is assembly): per group of four nonces, both
// hashes up to round 60, which gives digest word 7, and the word-7 test. It
// comes twice, SSE-encoded and VEX-encoded for CPUs that also have AVX. This
// file fills its work area once per call and turns its masks into hits.
// Built with -msha -msse4.1 only, and to nothing where that target is not
// available.
#if defined(VORN_KERNEL_SHANI) && defined(__x86_64__) && defined(__SHA__) && defined(__SSE4_1__)

#include <immintrin.h>

#include <cstddef>

#include "mining/kernels/cpu_features.h"
#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256_constants.h"
#include "mining/kernels/sha256d_shani_core.h"

namespace mining::kernels {
namespace {

inline __m128i k4(int t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kK + t)); }

inline __m128i words4(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return _mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2),
                        static_cast<int>(w3));
}

// Packs a..h into the two registers sha256rnds2 works on.
inline void pack_state(const uint32_t s[8], __m128i& abef, __m128i& cdgh) {
  abef = words4(s[5], s[4], s[1], s[0]);
  cdgh = words4(s[7], s[6], s[3], s[2]);
}

// The loop's work area; sha256d_shani_core.h has the offsets.
struct alignas(64) LoopArea {
  __m128i w_in[SHANI_STREAMS][16];
  __m128i w_out[SHANI_STREAMS][16];
  __m128i mid[2];
  __m128i iv[2];
  __m128i kw_in[3][2];
  __m128i kw_out[2][2];
  __m128i x5;
  __m128i in_s0_6;
  __m128i in_s0_7;
  __m128i out_s0_6;
  __m128i k[16];
  __m128i abef3;
  __m128i cdgh3;
  __m128i w16;
  __m128i limit;
  __m128i bswap;
  __m128i iv7;
};
static_assert(SHANI_STREAMS == kShaniLanes);
static_assert(offsetof(LoopArea, w_in) == SHANI_WIN && offsetof(LoopArea, w_out) == SHANI_WOUT &&
              offsetof(LoopArea, mid) == SHANI_MID && offsetof(LoopArea, iv) == SHANI_IV &&
              offsetof(LoopArea, kw_in) == SHANI_KW_IN && offsetof(LoopArea, kw_out) == SHANI_KW_OUT &&
              offsetof(LoopArea, x5) == SHANI_X5 && offsetof(LoopArea, in_s0_6) == SHANI_IN_S0_6 &&
              offsetof(LoopArea, in_s0_7) == SHANI_IN_S0_7 &&
              offsetof(LoopArea, out_s0_6) == SHANI_OUT_S0_6 && offsetof(LoopArea, k) == SHANI_K &&
              offsetof(LoopArea, abef3) == SHANI_ABEF3 && offsetof(LoopArea, cdgh3) == SHANI_CDGH3 &&
              offsetof(LoopArea, w16) == SHANI_W16 && offsetof(LoopArea, limit) == SHANI_LIMIT &&
              offsetof(LoopArea, bswap) == SHANI_BSWAP && offsetof(LoopArea, iv7) == SHANI_IV7 &&
              offsetof(LoopArea, iv7) + sizeof(LoopArea::iv7) == SHANI_SIZE);

// K+W of a group whose words are fixed, as the loop reads it: rounds 4g, 4g+1
// in the low half of the first register, 4g+2, 4g+3 in that of the second.
inline void fixed_kw(__m128i (&out)[2], __m128i w, int g) {
  out[0] = _mm_add_epi32(w, k4(4 * g));
  out[1] = _mm_shuffle_epi32(out[0], 0x0E);
}

// Everything in the area that depends on the header and the limit only.
void fill_area(const PreparedHeader& h, uint32_t max_word7, LoopArea& a) {
  pack_state(h.midstate, a.mid[0], a.mid[1]);
  pack_state(kIV, a.iv[0], a.iv[1]);
  pack_state(h.state3, a.abef3, a.cdgh3);
  a.w16 = words4(h.w16, h.w17, h.w18_part, h.w19_part);
  // W4..W15 of the header's second block, W8..W15 of the outer hash.
  const __m128i header_w4 = words4(kHeaderPad, 0, 0, 0);
  const __m128i header_w8 = _mm_setzero_si128();
  const __m128i header_w12 = words4(0, 0, 0, kHeaderBits);
  const __m128i digest_w8 = words4(kDigestPad, 0, 0, 0);
  const __m128i digest_w12 = words4(0, 0, 0, kDigestBits);
  // W16 and W17 do not depend on the nonce, and msg1 of groups 3 and 4 reads
  // only W12..W16.
  a.x5 = _mm_add_epi32(_mm_sha256msg1_epu32(header_w4, header_w8),
                       words4(0, 0, kHeaderBits, h.w16));
  a.in_s0_6 = _mm_sha256msg1_epu32(header_w8, header_w12);
  a.in_s0_7 = _mm_sha256msg1_epu32(header_w12, a.w16);
  a.out_s0_6 = _mm_sha256msg1_epu32(digest_w8, digest_w12);
  fixed_kw(a.kw_in[0], header_w4, 1);
  fixed_kw(a.kw_in[1], header_w8, 2);
  fixed_kw(a.kw_in[2], header_w12, 3);
  fixed_kw(a.kw_out[0], digest_w8, 2);
  fixed_kw(a.kw_out[1], digest_w12, 3);
  for (int g = 0; g < 16; ++g) a.k[g] = k4(4 * g);
  for (int s = 0; s < SHANI_STREAMS; ++s) {
    a.w_in[s][1] = header_w4;
    a.w_in[s][2] = header_w8;
    a.w_in[s][3] = header_w12;
    a.w_out[s][2] = digest_w8;
    a.w_out[s][3] = digest_w12;
  }
  a.limit = _mm_set1_epi32(static_cast<int>(max_word7));
  a.bswap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  a.iv7 = _mm_set1_epi32(static_cast<int>(kIV[7]));
}

// One call of a loop over the groups of nonces, its masks turned into hits.
uint32_t scan_with(decltype(&vorn_shani_scan) loop, const PreparedHeader& h, uint32_t first,
                   uint32_t count, uint32_t max_word7, uint32_t* hits) {
  if (count == 0) return 0;  // the loop runs at least one group
  LoopArea a;
  fill_area(h, max_word7, a);
  // Nonces past count in the last group may be wrapped ones; they are hashed,
  // never reported.
  const uint32_t groups = (count + SHANI_STREAMS - 1) / SHANI_STREAMS;
  uint8_t masks[(kMaxBatch + SHANI_STREAMS - 1) / SHANI_STREAMS];
  loop(&a, first, groups, masks);
  uint32_t found = 0;
  for (uint32_t i = 0; i < groups; ++i) {
    uint32_t mask = masks[i];
    const uint32_t done = i * SHANI_STREAMS;
    if (count - done < SHANI_STREAMS) mask &= (1u << (count - done)) - 1;
    for (uint32_t s = 0; mask != 0; ++s, mask >>= 1) {
      if (mask & 1) hits[found++] = first + done + s;
    }
  }
  return found;
}

}  // namespace

uint32_t scan_shani(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits) {
  // Decided on the first call, which only a CPU with SHA gets to.
  static const auto loop = avx_supported() ? vorn_shani_scan_avx : vorn_shani_scan;
  return scan_with(loop, h, first, count, max_word7, hits);
}

uint32_t scan_shani_sse(const PreparedHeader& h, uint32_t first, uint32_t count,
                        uint32_t max_word7, uint32_t* hits) {
  return scan_with(vorn_shani_scan, h, first, count, max_word7, hits);
}

}  // namespace mining::kernels

#endif
