// SHA-256d with the x86 SHA extensions, four nonces per thread side by side.
// sha256rnds2 runs two rounds on the state held as ABEF and CDGH (lanes 0..3:
// f,e,b,a and h,g,d,c). Its result takes about four cycles while the unit can
// start one per cycle, so a single nonce would leave it idle most of the
// time; four streams fill it, and more run out of registers.
// The rounds and message schedule of both hashes run in the assembly core
// (sha256d_shani_core.S, see gen_shani_core.py for why it is assembly); this
// file fills its work area once per call and per group of four nonces, and
// finishes the four nonces together: round 60 as far as its new e, which
// with IV7 added is H7, then the word-7 test.
// Built with -msha -msse4.1 only, and to nothing where that target is not
// available.
#if defined(VORN_KERNEL_SHANI) && defined(__x86_64__) && defined(__SHA__) && defined(__SSE4_1__)

#include <immintrin.h>

#include <cstddef>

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

inline __m128i splat(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }

template <int n>
inline __m128i rotr(__m128i x) {
  return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n));
}

// The core's work area; sha256d_shani_core.h has the offsets.
struct alignas(64) CoreArea {
  __m128i state[SHANI_STREAMS][2];
  __m128i last[SHANI_STREAMS];
  __m128i x60[SHANI_STREAMS];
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
};
static_assert(SHANI_STREAMS == kShaniLanes && SHANI_STREAMS == 4,
              "the last round transposes four streams");
static_assert(offsetof(CoreArea, state) == SHANI_STATE && offsetof(CoreArea, last) == SHANI_LAST &&
              offsetof(CoreArea, x60) == SHANI_X60 && offsetof(CoreArea, w_in) == SHANI_WIN &&
              offsetof(CoreArea, w_out) == SHANI_WOUT && offsetof(CoreArea, mid) == SHANI_MID &&
              offsetof(CoreArea, iv) == SHANI_IV && offsetof(CoreArea, kw_in) == SHANI_KW_IN &&
              offsetof(CoreArea, kw_out) == SHANI_KW_OUT && offsetof(CoreArea, x5) == SHANI_X5 &&
              offsetof(CoreArea, in_s0_6) == SHANI_IN_S0_6 &&
              offsetof(CoreArea, in_s0_7) == SHANI_IN_S0_7 &&
              offsetof(CoreArea, out_s0_6) == SHANI_OUT_S0_6 && offsetof(CoreArea, k) == SHANI_K &&
              offsetof(CoreArea, k) + sizeof(CoreArea::k) == SHANI_SIZE);

// K+W of a group whose words are fixed, as the core reads it: rounds 4g, 4g+1
// in the low half of the first register, 4g+2, 4g+3 in that of the second.
inline void fixed_kw(__m128i (&out)[2], __m128i w, int g) {
  out[0] = _mm_add_epi32(w, k4(4 * g));
  out[1] = _mm_shuffle_epi32(out[0], 0x0E);
}

// Everything in the area that depends on the header only.
void fill_fixed(const PreparedHeader& h, CoreArea& a) {
  pack_state(h.midstate, a.mid[0], a.mid[1]);
  pack_state(kIV, a.iv[0], a.iv[1]);
  // W4..W15 of the header's second block, W8..W15 of the outer hash.
  const __m128i header_w4 = words4(kHeaderPad, 0, 0, 0);
  const __m128i header_w8 = _mm_setzero_si128();
  const __m128i header_w12 = words4(0, 0, 0, kHeaderBits);
  const __m128i digest_w8 = words4(kDigestPad, 0, 0, 0);
  const __m128i digest_w12 = words4(0, 0, 0, kDigestBits);
  // W16 and W17 do not depend on the nonce, and msg1 of groups 3 and 4 reads
  // only W12..W16.
  const __m128i header_w16 = words4(h.w16, h.w17, 0, 0);
  a.x5 = _mm_add_epi32(_mm_sha256msg1_epu32(header_w4, header_w8),
                       words4(0, 0, kHeaderBits, h.w16));
  a.in_s0_6 = _mm_sha256msg1_epu32(header_w8, header_w12);
  a.in_s0_7 = _mm_sha256msg1_epu32(header_w12, header_w16);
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
}

}  // namespace

uint32_t scan_shani(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits) {
  CoreArea a;
  fill_fixed(h, a);
  __m128i abef3, cdgh3;
  pack_state(h.state3, abef3, cdgh3);
  // W16..W19 of the header's second block without the nonce's terms.
  const __m128i header_w16 = words4(h.w16, h.w17, h.w18_part, h.w19_part);
  const __m128i max_words = splat(max_word7);
  const __m128i byte_swap_lanes = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);

  uint32_t found = 0;
  for (uint32_t done = 0; done < count; done += SHANI_STREAMS) {
    // Streams past count may hold wrapped nonces; they are hashed, never reported.
    const uint32_t base = first + done;
    // The nonce word W3 adds to a and e after round 3, to W18 through sigma0
    // and to W19.
    for (int s = 0; s < SHANI_STREAMS; ++s) {
      const uint32_t w3 = byte_swap(base + static_cast<uint32_t>(s));
      a.state[s][0] = _mm_add_epi32(abef3, words4(0, w3, 0, w3));
      a.state[s][1] = cdgh3;
      a.w_in[s][4] = _mm_add_epi32(header_w16, words4(0, 0, sigma0(w3), w3));
    }
    vorn_shani_core(&a);

    // Round 60 for all four streams at once, only as far as its new e: with
    // IV7 added that is H7. Transpose the state, W58 and the rest of W60.
    const __m128i fe01 = _mm_unpacklo_epi32(a.state[0][0], a.state[1][0]);  // f0 f1 e0 e1
    const __m128i fe23 = _mm_unpacklo_epi32(a.state[2][0], a.state[3][0]);
    const __m128i hg01 = _mm_unpacklo_epi32(a.state[0][1], a.state[1][1]);  // h0 h1 g0 g1
    const __m128i hg23 = _mm_unpacklo_epi32(a.state[2][1], a.state[3][1]);
    const __m128i dc01 = _mm_unpackhi_epi32(a.state[0][1], a.state[1][1]);  // d0 d1 c0 c1
    const __m128i dc23 = _mm_unpackhi_epi32(a.state[2][1], a.state[3][1]);
    const __m128i x01 = _mm_unpacklo_epi32(a.x60[0], a.x60[1]);
    const __m128i x23 = _mm_unpacklo_epi32(a.x60[2], a.x60[3]);
    const __m128i w01 = _mm_unpackhi_epi32(a.last[0], a.last[1]);  // W58 in lane 0
    const __m128i w23 = _mm_unpackhi_epi32(a.last[2], a.last[3]);
    const __m128i e = _mm_unpackhi_epi64(fe01, fe23);
    const __m128i f = _mm_unpacklo_epi64(fe01, fe23);
    const __m128i g = _mm_unpackhi_epi64(hg01, hg23);
    const __m128i hh = _mm_unpacklo_epi64(hg01, hg23);
    const __m128i d = _mm_unpacklo_epi64(dc01, dc23);
    const __m128i w58 = _mm_unpacklo_epi64(w01, w23);
    const __m128i small_s1 =
        _mm_xor_si128(_mm_xor_si128(rotr<17>(w58), rotr<19>(w58)), _mm_srli_epi32(w58, 10));
    const __m128i w60 = _mm_add_epi32(_mm_unpacklo_epi64(x01, x23), small_s1);
    const __m128i big_s1 = _mm_xor_si128(_mm_xor_si128(rotr<6>(e), rotr<11>(e)), rotr<25>(e));
    const __m128i choice = _mm_xor_si128(_mm_and_si128(_mm_xor_si128(f, g), e), g);
    __m128i h7 = _mm_add_epi32(_mm_add_epi32(hh, w60), splat(kK[60] + kIV[7]));
    h7 = _mm_add_epi32(_mm_add_epi32(h7, d), _mm_add_epi32(big_s1, choice));

    // word 7 <= max as unsigned: max(word7, limit) == limit.
    const __m128i word7 = _mm_shuffle_epi8(h7, byte_swap_lanes);
    const __m128i within = _mm_cmpeq_epi32(_mm_max_epu32(word7, max_words), max_words);
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(within)));
    const uint32_t live = count - done < SHANI_STREAMS ? count - done : SHANI_STREAMS;
    mask &= (1u << live) - 1;
    for (uint32_t s = 0; mask != 0; ++s, mask >>= 1) {
      if (mask & 1) hits[found++] = base + s;
    }
  }
  return found;
}

}  // namespace mining::kernels

#endif
