// SHA-256d with the x86 SHA extensions, four nonces per thread side by side.
// sha256rnds2 runs two rounds on the state held as ABEF and CDGH (lanes 0..3:
// f,e,b,a and h,g,d,c). Its result takes about four cycles while the unit can
// start about one per cycle, so a single nonce would leave it idle most of the
// time. Measured on Zen 3: two streams give about 70% of the rate of four,
// three about 95%; five and more run out of registers and are slower.
// The SHA unit is the limit, and sha256msg2 (less so msg1) competes with the
// rounds for it, so the message words fixed per header are computed once per
// call, and the outer hash's last round is done with plain vector arithmetic.
// Built with -msha -msse4.1 only, and to nothing where that target is not
// available.
#if defined(VORN_KERNEL_SHANI) && defined(__x86_64__) && defined(__SHA__) && defined(__SSE4_1__)

#include <immintrin.h>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256_constants.h"

namespace mining::kernels {
namespace {

constexpr int kStreams = kShaniLanes;
static_assert(kStreams == 4, "the final round transposes four streams");

inline __m128i k4(int t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kK + t)); }

inline __m128i words4(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return _mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2),
                        static_cast<int>(w3));
}

inline __m128i splat(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }

// Packs a..h into the two registers sha256rnds2 works on.
inline void pack_state(const uint32_t s[8], __m128i& abef, __m128i& cdgh) {
  abef = words4(s[5], s[4], s[1], s[0]);
  cdgh = words4(s[7], s[6], s[3], s[2]);
}

struct Stream {
  __m128i abef, cdgh;
  __m128i w[4];  // the last four message groups, oldest first
};

// Two rounds with K+W of both in lanes 0 and 1. After them c,d,g,h are the
// a,b,e,f from before, so the old ABEF register becomes the new CDGH.
inline void two_rounds(Stream& x, __m128i kw) {
  const __m128i next = _mm_sha256rnds2_epu32(x.cdgh, x.abef, kw);
  x.cdgh = x.abef;
  x.abef = next;
}

inline void four_rounds(Stream& x, __m128i kw) {
  two_rounds(x, kw);
  two_rounds(x, _mm_shuffle_epi32(kw, 0x0E));
}

// The streams are advanced one after another within each step of four
// rounds; out-of-order execution overlaps them. Interleaving them finer in
// the code needs more live registers than there are and spills the state.

// Four rounds of every stream with the same fixed K+W.
inline void fixed_rounds(Stream (&st)[kStreams], __m128i kw) {
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) four_rounds(st[s], kw);
}

// Message group g (W[4g..4g+3]) from the window, which it then joins, and its
// rounds. `fixed_sigma0` is msg1 of the two oldest groups when those are fixed
// padding (computed once), or null. The last outer group runs no rounds.
inline void scheduled_group(Stream (&st)[kStreams], int g, const __m128i* fixed_sigma0,
                            bool run_rounds) {
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) {
    __m128i* w = st[s].w;
    __m128i x = fixed_sigma0 ? *fixed_sigma0 : _mm_sha256msg1_epu32(w[0], w[1]);  // W[t-16] + s0(W[t-15])
    x = _mm_add_epi32(x, _mm_alignr_epi8(w[3], w[2], 4));                       // + W[t-7]
    const __m128i next = _mm_sha256msg2_epu32(x, w[3]);                         // + s1(W[t-2])
    w[0] = w[1];
    w[1] = w[2];
    w[2] = w[3];
    w[3] = next;
    if (run_rounds) four_rounds(st[s], _mm_add_epi32(next, k4(4 * g)));
  }
}

template <int n>
inline __m128i rotr(__m128i x) {
  return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n));
}

}  // namespace

uint32_t scan_shani(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits) {
  __m128i abef3, cdgh3, mid_abef, mid_cdgh, iv_abef, iv_cdgh;
  pack_state(h.state3, abef3, cdgh3);
  pack_state(h.midstate, mid_abef, mid_cdgh);
  pack_state(kIV, iv_abef, iv_cdgh);
  // Fixed message groups: W4..W15 of the header's second block, W8..W15 of
  // the outer hash; and msg1 over pairs of them.
  const __m128i header_w4 = words4(kHeaderPad, 0, 0, 0);
  const __m128i header_w8 = _mm_setzero_si128();
  const __m128i header_w12 = words4(0, 0, 0, kHeaderBits);
  const __m128i digest_w8 = words4(kDigestPad, 0, 0, 0);
  const __m128i digest_w12 = words4(0, 0, 0, kDigestBits);
  const __m128i header_s0_w4 = _mm_sha256msg1_epu32(header_w4, header_w8);
  const __m128i header_s0_w8 = _mm_sha256msg1_epu32(header_w8, header_w12);
  const __m128i digest_s0_w8 = _mm_sha256msg1_epu32(digest_w8, digest_w12);
  const __m128i header_kw4 = _mm_add_epi32(header_w4, k4(4));
  const __m128i header_kw8 = _mm_add_epi32(header_w8, k4(8));
  const __m128i header_kw12 = _mm_add_epi32(header_w12, k4(12));
  const __m128i digest_kw8 = _mm_add_epi32(digest_w8, k4(8));
  const __m128i digest_kw12 = _mm_add_epi32(digest_w12, k4(12));
  // W16..W19 of the header's second block without the nonce's terms.
  const __m128i header_w16 = words4(h.w16, h.w17, h.w18_part, h.w19_part);
  const __m128i max_words = splat(max_word7);
  const __m128i byte_swap_lanes = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);

  uint32_t found = 0;
  for (uint32_t done = 0; done < count; done += kStreams) {
    // Streams past count may hold wrapped nonces; they are hashed, never reported.
    const uint32_t base = first + done;
    Stream st[kStreams];

    // Inner hash, second block from round 4 on. W3 adds to a and e; W0..W3
    // themselves are needed no more once W16..W19 are known.
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      const uint32_t w3 = byte_swap(base + static_cast<uint32_t>(s));
      st[s].abef = _mm_add_epi32(abef3, _mm_set_epi32(static_cast<int>(w3), 0, static_cast<int>(w3), 0));
      st[s].cdgh = cdgh3;
      st[s].w[0] = header_w4;
      st[s].w[1] = header_w8;
      st[s].w[2] = header_w12;
      st[s].w[3] = _mm_add_epi32(header_w16, words4(0, 0, sigma0(w3), w3));
    }
    fixed_rounds(st, header_kw4);
    fixed_rounds(st, header_kw8);
    fixed_rounds(st, header_kw12);
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) four_rounds(st[s], _mm_add_epi32(st[s].w[3], k4(16)));
    scheduled_group(st, 5, &header_s0_w4, true);
    scheduled_group(st, 6, &header_s0_w8, true);
#pragma GCC unroll 16
    for (int g = 7; g < 16; ++g) scheduled_group(st, g, nullptr, true);

    // The inner digest is the outer hash's W0..W7.
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      Stream& x = st[s];
      const __m128i abef = _mm_add_epi32(x.abef, mid_abef);  // lanes f,e,b,a
      const __m128i cdgh = _mm_add_epi32(x.cdgh, mid_cdgh);  // lanes h,g,d,c
      const __m128i abef_r = _mm_shuffle_epi32(abef, 0x1B);  // a,b,e,f
      const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);    // g,h,c,d
      x.w[0] = _mm_blend_epi16(abef_r, ghcd, 0xF0);          // a,b,c,d
      x.w[1] = _mm_alignr_epi8(ghcd, abef_r, 8);             // e,f,g,h
      x.w[2] = digest_w8;
      x.w[3] = digest_w12;
      x.abef = iv_abef;
      x.cdgh = iv_cdgh;
    }
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      four_rounds(st[s], _mm_add_epi32(st[s].w[0], k4(0)));
      four_rounds(st[s], _mm_add_epi32(st[s].w[1], k4(4)));
    }
    fixed_rounds(st, digest_kw8);
    fixed_rounds(st, digest_kw12);
    scheduled_group(st, 4, nullptr, true);
    scheduled_group(st, 5, nullptr, true);
    scheduled_group(st, 6, &digest_s0_w8, true);
#pragma GCC unroll 16
    for (int g = 7; g < 15; ++g) scheduled_group(st, g, nullptr, true);
    scheduled_group(st, 15, nullptr, false);

    // Round 60 for all four streams at once, only as far as its new e: with
    // IV7 added that is H7. Transpose the state and W60 into one register each.
    const __m128i fe01 = _mm_unpacklo_epi32(st[0].abef, st[1].abef);  // f0 f1 e0 e1
    const __m128i fe23 = _mm_unpacklo_epi32(st[2].abef, st[3].abef);
    const __m128i hg01 = _mm_unpacklo_epi32(st[0].cdgh, st[1].cdgh);  // h0 h1 g0 g1
    const __m128i hg23 = _mm_unpacklo_epi32(st[2].cdgh, st[3].cdgh);
    const __m128i dc01 = _mm_unpackhi_epi32(st[0].cdgh, st[1].cdgh);  // d0 d1 c0 c1
    const __m128i dc23 = _mm_unpackhi_epi32(st[2].cdgh, st[3].cdgh);
    const __m128i w01 = _mm_unpacklo_epi32(st[0].w[3], st[1].w[3]);   // W60 in lane 0
    const __m128i w23 = _mm_unpacklo_epi32(st[2].w[3], st[3].w[3]);
    const __m128i e = _mm_unpackhi_epi64(fe01, fe23);
    const __m128i f = _mm_unpacklo_epi64(fe01, fe23);
    const __m128i g = _mm_unpackhi_epi64(hg01, hg23);
    const __m128i hh = _mm_unpacklo_epi64(hg01, hg23);
    const __m128i d = _mm_unpacklo_epi64(dc01, dc23);
    const __m128i w60 = _mm_unpacklo_epi64(w01, w23);
    const __m128i big_s1 = _mm_xor_si128(_mm_xor_si128(rotr<6>(e), rotr<11>(e)), rotr<25>(e));
    const __m128i choice = _mm_xor_si128(_mm_and_si128(_mm_xor_si128(f, g), e), g);
    __m128i h7 = _mm_add_epi32(_mm_add_epi32(hh, w60), splat(kK[60] + kIV[7]));
    h7 = _mm_add_epi32(_mm_add_epi32(h7, d), _mm_add_epi32(big_s1, choice));

    // word 7 <= max as unsigned: max(word7, limit) == limit.
    const __m128i word7 = _mm_shuffle_epi8(h7, byte_swap_lanes);
    const __m128i within = _mm_cmpeq_epi32(_mm_max_epu32(word7, max_words), max_words);
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(within)));
    const uint32_t live = count - done < kStreams ? count - done : kStreams;
    mask &= (1u << live) - 1;
    for (uint32_t s = 0; mask != 0; ++s, mask >>= 1) {
      if (mask & 1) hits[found++] = base + s;
    }
  }
  return found;
}

}  // namespace mining::kernels

#endif
