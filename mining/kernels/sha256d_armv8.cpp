// SHA-256d with the SHA-256 instructions of the ARMv8 Cryptographic
// Extension, three nonces per thread side by side. The state is held as ABCD
// and EFGH (lane 0: a and e); sha256h and sha256h2 each run four rounds and
// give the new ABCD and EFGH from the old pair and four words of K + W, and
// sha256su0/sha256su1 extend the message schedule four words at a time.
//
// Why three streams: on Cortex-A76 and Neoverse N1 cores the four
// instructions issue on one vector pipe only (V0); sha256h/h2 take 4 cycles
// and sha256su0/su1 2, and each can start every cycle. Both hash
// instructions overwrite one of the two state registers the other still
// reads, so each group of four rounds also copies a register first (2 cycles
// on either vector pipe), and one stream's groups follow each other every 6
// cycles. A stream has some 3.3 instructions per group for V0 (104 per nonce
// over 31 groups), so two streams only just fill those 6 cycles and leave no
// slack for the seams (the inner hash's end, the outer hash's start, the
// test of word 7); three keep V0 busy there too. A stream keeps 6 to 8
// registers live (ABCD, EFGH, the copy, 16 message words, K + W), so three
// fit in the 32 vector registers next to the constants; four would spill.
//
// Work saved, as in the other kernels: the inner hash starts from the state
// after round 3 (PreparedHeader), its rounds 4..15 have fixed K + W, and four
// of its schedule steps use fixed sha256su0 results; the outer hash's rounds
// 8..15 and one schedule step are fixed too, and it stops after round 60:
// H7 = IV7 + the h after round 63, which is the e made by round 60, the last
// lane of the EFGH that sha256h2 gives for rounds 60..63, so that group needs
// no sha256h. Every nonce reported is hashed again by the reference engine
// before it is submitted.
//
// Built with -march=armv8-a+crypto only, and to nothing where that target is
// not available; the dispatcher runs it only where the OS reports SHA2.
#if defined(VORN_KERNEL_ARMV8) && defined(__aarch64__) && defined(__ARM_FEATURE_SHA2)

#include <arm_neon.h>

#include "mining/kernels/kernel.h"
#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256_constants.h"

namespace mining::kernels {
namespace {

constexpr int kStreams = kArmv8Lanes;

using V = uint32x4_t;

V words4(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  const uint32_t w[4] = {w0, w1, w2, w3};
  return vld1q_u32(w);
}

VORN_INLINE V k4(int group) { return vld1q_u32(kK + 4 * group); }

// What every nonce of one call shares, made once per call.
struct Fixed {
  V mid_abcd, mid_efgh;  // the midstate
  V abcd3, efgh3;        // the inner state after round 3, with W3 = 0
  V w16;                 // W16, W17 and the nonce-free parts of W18, W19
  V inner_kw[4];         // K + W of inner groups 1..3, whose words are padding
  V inner_w12;           // W12..W15 of the inner block
  V inner_su0[8];        // sha256su0 of inner groups 5..7, which reads fixed words only
  V outer_w8, outer_w12; // W8..W11, W12..W15 of the outer block
  V outer_kw[4];         // K + W of outer groups 2 and 3
  V outer_su0_6;         // sha256su0 of outer group 6 (W8..W12)
};

Fixed make_fixed(const PreparedHeader& p) {
  Fixed f;
  f.mid_abcd = vld1q_u32(p.midstate);
  f.mid_efgh = vld1q_u32(p.midstate + 4);
  f.abcd3 = vld1q_u32(p.state3);
  f.efgh3 = vld1q_u32(p.state3 + 4);
  f.w16 = words4(p.w16, p.w17, p.w18_part, p.w19_part);
  const V zero = vdupq_n_u32(0);
  const V inner_w4 = words4(kHeaderPad, 0, 0, 0);
  f.inner_w12 = words4(0, 0, 0, kHeaderBits);
  f.inner_kw[0] = zero;
  f.inner_kw[1] = vaddq_u32(inner_w4, k4(1));
  f.inner_kw[2] = k4(2);
  f.inner_kw[3] = vaddq_u32(f.inner_w12, k4(3));
  for (V& v : f.inner_su0) v = zero;
  f.inner_su0[5] = vsha256su0q_u32(inner_w4, zero);
  f.inner_su0[6] = vsha256su0q_u32(zero, f.inner_w12);
  f.inner_su0[7] = vsha256su0q_u32(f.inner_w12, words4(p.w16, 0, 0, 0));
  f.outer_w8 = words4(kDigestPad, 0, 0, 0);
  f.outer_w12 = words4(0, 0, 0, kDigestBits);
  f.outer_kw[0] = f.outer_kw[1] = zero;
  f.outer_kw[2] = vaddq_u32(f.outer_w8, k4(2));
  f.outer_kw[3] = vaddq_u32(f.outer_w12, k4(3));
  f.outer_su0_6 = vsha256su0q_u32(f.outer_w8, f.outer_w12);
  return f;
}

// One nonce's hash in flight: the state and the last sixteen message words,
// those of group g in w[g % 4].
struct Stream {
  V abcd, efgh;
  V w[4];
};

// Rounds 4g..4g+3.
VORN_INLINE void rounds4(Stream& s, V kw) {
  const V abcd = s.abcd;
  s.abcd = vsha256hq_u32(abcd, s.efgh, kw);
  s.efgh = vsha256h2q_u32(s.efgh, abcd, kw);
}

// The sha256su0 part of group g's words, from groups g-4 and g-3.
VORN_INLINE V schedule_su0(const Stream& s, int g) { return vsha256su0q_u32(s.w[g % 4], s.w[(g + 1) % 4]); }

// Group g's words from its sha256su0 part and groups g-2 and g-1, kept for
// the groups after it.
VORN_INLINE V schedule_words(Stream& s, int g, V su0) {
  const V w = vsha256su1q_u32(su0, s.w[(g + 2) % 4], s.w[(g + 3) % 4]);
  s.w[g % 4] = w;
  return w;
}

// The inner hash of nonces n..n+kStreams-1 (its second block), plus the
// midstate: on return each stream's abcd, efgh is the inner digest.
VORN_INLINE void inner_hash(const Fixed& f, V nonce_base, Stream (&st)[kStreams]) {
  const V zero = vdupq_n_u32(0);
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) {
    // (0, 0, 0, W3): the nonce's bytes read big-endian, in the last lane.
    const uint32_t step[4] = {0, 0, 0, static_cast<uint32_t>(s)};
    const V w3 = vreinterpretq_u32_u8(vrev32q_u8(vreinterpretq_u8_u32(vaddq_u32(nonce_base, vld1q_u32(step)))));
    // W3 enters round 3 only as an addend of a and e.
    const V add3 = vextq_u32(w3, zero, 3);
    st[s].abcd = vaddq_u32(f.abcd3, add3);
    st[s].efgh = vaddq_u32(f.efgh3, add3);
    // W16..W19: (W16, W17, W18 part + sigma0(W3), W19 part + W3), the last
    // two terms being what sha256su0 makes of (0, 0, 0, W3) and zeros.
    st[s].w[0] = vaddq_u32(f.w16, vsha256su0q_u32(w3, zero));
    st[s].w[1] = zero;  // W20.. come later; groups 1..3 need no words
    st[s].w[2] = zero;
    st[s].w[3] = f.inner_w12;
  }
#pragma GCC unroll 4
  for (int g = 1; g < 4; ++g) {
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) rounds4(st[s], f.inner_kw[g]);
  }
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) rounds4(st[s], vaddq_u32(st[s].w[0], k4(4)));
#pragma GCC unroll 12
  for (int g = 5; g < 16; ++g) {
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      const V su0 = g < 8 ? f.inner_su0[g] : schedule_su0(st[s], g);
      rounds4(st[s], vaddq_u32(schedule_words(st[s], g, su0), k4(g)));
    }
  }
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) {
    st[s].abcd = vaddq_u32(st[s].abcd, f.mid_abcd);
    st[s].efgh = vaddq_u32(st[s].efgh, f.mid_efgh);
  }
}

// The outer hash of each stream's inner digest as far as H7 - IV7, left in
// lane 3 of each stream's efgh.
VORN_INLINE void outer_hash(const Fixed& f, Stream (&st)[kStreams]) {
  const V iv_abcd = vld1q_u32(kIV);
  const V iv_efgh = vld1q_u32(kIV + 4);
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) {
    st[s].w[0] = st[s].abcd;
    st[s].w[1] = st[s].efgh;
    st[s].w[2] = f.outer_w8;
    st[s].w[3] = f.outer_w12;
    st[s].abcd = iv_abcd;
    st[s].efgh = iv_efgh;
  }
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) rounds4(st[s], g < 2 ? vaddq_u32(st[s].w[g], k4(g)) : f.outer_kw[g]);
  }
#pragma GCC unroll 12
  for (int g = 4; g < 15; ++g) {
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      const V su0 = g == 6 ? f.outer_su0_6 : schedule_su0(st[s], g);
      rounds4(st[s], vaddq_u32(schedule_words(st[s], g, su0), k4(g)));
    }
  }
  // Rounds 60..63: only the new EFGH, whose lane 3 is the e of round 60.
#pragma GCC unroll 4
  for (int s = 0; s < kStreams; ++s) {
    const V kw = vaddq_u32(schedule_words(st[s], 15, schedule_su0(st[s], 15)), k4(15));
    st[s].efgh = vsha256h2q_u32(st[s].efgh, st[s].abcd, kw);
  }
}

}  // namespace

uint32_t scan_armv8(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits) {
  const Fixed f = make_fixed(h);
  uint32_t found = 0;
  for (uint32_t done = 0; done < count; done += kStreams) {
    // Streams past count may hold wrapped nonces; they are hashed, never reported.
    const uint32_t base = first + done;
    Stream st[kStreams];
    inner_hash(f, words4(0, 0, 0, base), st);
    outer_hash(f, st);
#pragma GCC unroll 4
    for (int s = 0; s < kStreams; ++s) {
      const uint32_t h7 = vgetq_lane_u32(st[s].efgh, 3) + kIV[7];
      if (word7_of_h7(h7) <= max_word7 && done + s < count) hits[found++] = base + s;
    }
  }
  return found;
}

}  // namespace mining::kernels

#endif
