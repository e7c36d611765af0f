// The SHA-256d nonce scan written once over a lane type: the scalar, SSE2,
// AVX2 and NEON kernels each instantiate it with their own V, which holds one
// 32-bit word per nonce in flight. V provides
//   using T = ...;                        the lane word type, with + ^ & | and
//                                         shifts >> n, << n by a constant n
//   static constexpr uint32_t kLanes;
//   static T splat(uint32_t x);           x in every lane
//   static T nonce_words(uint32_t first); W3 of nonces first, first+1, ...
//   static void store(uint32_t* out, T);  lanes in order
// and, where the instruction set does either in fewer instructions than the
// shifts and logic written here, optionally
//   template <int n> static T rotr(T x);  x rotated right by n (0 < n < 32)
//   static T select(T m, T a, T b);       bits of a where m has ones, of b elsewhere
//
// Work saved per nonce against two plain compressions (second block of the
// header, then the digest): rounds 0..3 of the second block and its nonce-free
// schedule words come from PreparedHeader; rounds 4..15 there and rounds 8..15
// of the outer hash have fixed message words; outer round 0 runs on the IV;
// and the outer hash stops after round 60: H7 = IV7 + h after round 63, and
// that h is the e produced by round 60, so rounds 61..63 are never needed,
// nor the a of rounds 57..60.
//
// Internal linkage, like sha256_constants.h, because each instantiation is
// built with its own file's target flags.
#pragma once

#include <cstdint>
#include <utility>

#include "mining/kernels/kernel.h"
#include "mining/kernels/sha256_constants.h"

namespace mining::kernels {
namespace {

template <class V>
class LaneScan {
 public:
  using T = typename V::T;
  static constexpr uint32_t kLanes = V::kLanes;

  static uint32_t scan(const PreparedHeader& p, uint32_t first, uint32_t count,
                       uint32_t max_word7, uint32_t* hits) {
    uint32_t found = 0;
    for (uint32_t done = 0; done < count; done += kLanes) {
      // Lanes past count may hold wrapped nonces; they are hashed, never reported.
      const uint32_t base = first + done;
      T digest[8];
      inner(p, V::nonce_words(base), digest);
      uint32_t h7[kLanes];
      V::store(h7, outer_h7(digest));
      const uint32_t live = count - done < kLanes ? count - done : kLanes;
      for (uint32_t i = 0; i < live; ++i) {
        if (word7_of_h7(h7[i]) <= max_word7) hits[found++] = base + i;
      }
    }
    return found;
  }

 private:
  template <int n>
  static T rotr(T x) {
    if constexpr (requires { V::template rotr<n>(x); }) {
      return V::template rotr<n>(x);
    } else {
      return (x >> n) | (x << (32 - n));
    }
  }
  static constexpr bool kHasSelect = requires(T x) { V::select(x, x, x); };
  static T big_sigma0(T x) { return rotr<2>(x) ^ rotr<13>(x) ^ rotr<22>(x); }
  static T big_sigma1(T x) { return rotr<6>(x) ^ rotr<11>(x) ^ rotr<25>(x); }
  static T sigma0(T x) { return rotr<7>(x) ^ rotr<18>(x) ^ (x >> 3); }
  static T sigma1(T x) { return rotr<17>(x) ^ rotr<19>(x) ^ (x >> 10); }

  // The working variables are not moved between rounds: at round r, the
  // variable called `name` (a = 0 .. h = 7) lives in s[(name - r) mod 8]. A
  // round writes only d (the next e) and h (the next a).
  static constexpr int slot(int name, int r) { return ((name - r) % 8 + 8) % 8; }

  // The working variables, and b ^ c of the coming round: Maj(a, b, c) is
  // b ^ ((a ^ b) & (b ^ c)), and one round's a ^ b is the next one's b ^ c.
  // With a select it is c where a and b differ, b elsewhere (bc unused).
  struct Work {
    T s[8];
    T bc;
  };

  template <int r, bool kNeedA = true>
  VORN_INLINE static void round(Work& x, T kw) {
    round_in_phase<r % 8, kNeedA>(x, kw);
  }
  // Only the round number mod 8 places the variables, so eight rounds bring
  // every one back to its slot and a loop can run blocks of eight.
  template <int r, bool kNeedA>
  VORN_INLINE static void round_in_phase(Work& x, T kw) {
    T(&s)[8] = x.s;
    const T a = s[slot(0, r)], b = s[slot(1, r)];
    const T e = s[slot(4, r)], f = s[slot(5, r)], g = s[slot(6, r)];
    // Ch(e, f, g): f where e has ones, g elsewhere.
    T t1;
    if constexpr (kHasSelect) {
      t1 = s[slot(7, r)] + big_sigma1(e) + V::select(e, f, g) + kw;
    } else {
      t1 = s[slot(7, r)] + big_sigma1(e) + (((f ^ g) & e) ^ g) + kw;
    }
    s[slot(3, r)] = s[slot(3, r)] + t1;
    if constexpr (kNeedA) {
      const T ab = a ^ b;
      if constexpr (kHasSelect) {
        s[slot(7, r)] = t1 + big_sigma0(a) + V::select(ab, s[slot(2, r)], b);
      } else {
        s[slot(7, r)] = t1 + big_sigma0(a) + (b ^ (ab & x.bc));
        x.bc = ab;
      }
    }
  }

  VORN_INLINE static void schedule(T (&w)[64], int t) {
    w[t] = sigma1(w[t - 2]) + w[t - 7] + sigma0(w[t - 15]) + w[t - 16];
  }

  // K + W of the second block's rounds 4..15, whose words are all padding.
  static constexpr uint32_t header_fixed_kw(int r) {
    return kK[r] + (r == 4 ? kHeaderPad : r == 15 ? kHeaderBits : 0);
  }
  // K + W of the outer rounds 8..15, likewise.
  static constexpr uint32_t digest_fixed_kw(int r) {
    return kK[r] + (r == 8 ? kDigestPad : r == 15 ? kDigestBits : 0);
  }

  template <int... r>
  VORN_INLINE static void header_fixed_rounds(Work& s, std::integer_sequence<int, r...>) {
    (round<r + 4>(s, V::splat(header_fixed_kw(r + 4))), ...);
  }
  template <int... r>
  VORN_INLINE static void digest_fixed_rounds(Work& s, std::integer_sequence<int, r...>) {
    (round<r + 8>(s, V::splat(digest_fixed_kw(r + 8))), ...);
  }
  // Rounds First.. whose words w[] already holds.
  template <int First, int... r>
  VORN_INLINE static void word_rounds(Work& s, const T (&w)[64], std::integer_sequence<int, r...>) {
    (round<First + r>(s, w[First + r] + V::splat(kK[First + r])), ...);
  }
  // Rounds First.. with the general schedule computed on the way, from round
  // `from` on (a multiple of 8 away from First, which fixes the slots).
  template <int First, bool kNeedA, int... r>
  VORN_INLINE static void scheduled_rounds(Work& s, T (&w)[64], int from, std::integer_sequence<int, r...>) {
    ((schedule(w, from + r), round_in_phase<(First + r) % 8, kNeedA>(s, w[from + r] + V::splat(kK[from + r]))),
     ...);
  }
  // The same for Count rounds, as a loop over blocks of eight and the rest
  // unrolled: fully unrolled, a wide kernel's scan outgrows the CPU's
  // instruction caches and waits on instruction fetch.
  template <int First, int Count, bool kNeedA>
  VORN_INLINE static void scheduled_loop(Work& s, T (&w)[64]) {
#pragma GCC unroll 1
    for (int from = First; from + 8 <= First + Count; from += 8) {
      scheduled_rounds<First, kNeedA>(s, w, from, std::make_integer_sequence<int, 8>{});
    }
    constexpr int kTail = Count / 8 * 8;
    scheduled_rounds<First + kTail, kNeedA>(s, w, First + kTail, std::make_integer_sequence<int, Count % 8>{});
  }

  // The header's second block from round 4 on, plus the midstate: the inner digest.
  VORN_INLINE static void inner(const PreparedHeader& p, T w3, T (&digest)[8]) {
    Work x;
    T(&s)[8] = x.s;
    for (int n = 0; n < 8; ++n) s[slot(n, 4)] = V::splat(p.state3[n]);
    s[slot(0, 4)] = s[slot(0, 4)] + w3;
    s[slot(4, 4)] = s[slot(4, 4)] + w3;
    x.bc = V::splat(p.state3[1] ^ p.state3[2]);

    header_fixed_rounds(x, std::make_integer_sequence<int, 12>{});
    round<16>(x, V::splat(kK[16] + p.w16));
    round<17>(x, V::splat(kK[17] + p.w17));

    // W5..W14 are zero, W4 and W15 fixed, so until W33 most terms drop out.
    T w[64];
    w[18] = V::splat(p.w18_part) + sigma0(w3);
    w[19] = V::splat(p.w19_part) + w3;
    w[20] = sigma1(w[18]) + V::splat(kHeaderPad);
    w[21] = sigma1(w[19]);
    w[22] = sigma1(w[20]) + V::splat(kHeaderBits);
    w[23] = sigma1(w[21]) + V::splat(p.w16);
    w[24] = sigma1(w[22]) + V::splat(p.w17);
    w[25] = sigma1(w[23]) + w[18];
    w[26] = sigma1(w[24]) + w[19];
    w[27] = sigma1(w[25]) + w[20];
    w[28] = sigma1(w[26]) + w[21];
    w[29] = sigma1(w[27]) + w[22];
    w[30] = sigma1(w[28]) + w[23] + V::splat(kernels::sigma0(kHeaderBits));
    w[31] = sigma1(w[29]) + w[24] + V::splat(p.w31_part);
    w[32] = sigma1(w[30]) + w[25] + V::splat(p.w32_part);
    w[33] = sigma1(w[31]) + w[26] + sigma0(w[18]) + V::splat(p.w17);
    word_rounds<18>(x, w, std::make_integer_sequence<int, 16>{});
    scheduled_loop<34, 30, true>(x, w);

    for (int n = 0; n < 8; ++n) digest[n] = s[n] + V::splat(p.midstate[n]);
  }

  // The outer hash of the inner digest, as far as H7.
  VORN_INLINE static T outer_h7(const T (&digest)[8]) {
    T w[64];
    for (int t = 0; t < 8; ++t) w[t] = digest[t];
    Work x;
    T(&s)[8] = x.s;
    s[slot(0, 1)] = V::splat(kOuterA1) + w[0];
    s[slot(1, 1)] = V::splat(kIV[0]);
    s[slot(2, 1)] = V::splat(kIV[1]);
    s[slot(3, 1)] = V::splat(kIV[2]);
    s[slot(4, 1)] = V::splat(kOuterE1) + w[0];
    s[slot(5, 1)] = V::splat(kIV[4]);
    s[slot(6, 1)] = V::splat(kIV[5]);
    s[slot(7, 1)] = V::splat(kIV[6]);
    x.bc = V::splat(kIV[0] ^ kIV[1]);

    word_rounds<1>(x, w, std::make_integer_sequence<int, 7>{});
    digest_fixed_rounds(x, std::make_integer_sequence<int, 8>{});

    // W8 is the padding bit, W9..W14 zero, W15 the length.
    w[16] = sigma0(w[1]) + w[0];
    w[17] = sigma0(w[2]) + w[1] + V::splat(kernels::sigma1(kDigestBits));
    w[18] = sigma1(w[16]) + sigma0(w[3]) + w[2];
    w[19] = sigma1(w[17]) + sigma0(w[4]) + w[3];
    w[20] = sigma1(w[18]) + sigma0(w[5]) + w[4];
    w[21] = sigma1(w[19]) + sigma0(w[6]) + w[5];
    w[22] = sigma1(w[20]) + sigma0(w[7]) + w[6] + V::splat(kDigestBits);
    w[23] = sigma1(w[21]) + w[16] + w[7] + V::splat(kernels::sigma0(kDigestPad));
    w[24] = sigma1(w[22]) + w[17] + V::splat(kDigestPad);
    w[25] = sigma1(w[23]) + w[18];
    w[26] = sigma1(w[24]) + w[19];
    w[27] = sigma1(w[25]) + w[20];
    w[28] = sigma1(w[26]) + w[21];
    w[29] = sigma1(w[27]) + w[22];
    w[30] = sigma1(w[28]) + w[23] + V::splat(kernels::sigma0(kDigestBits));
    w[31] = sigma1(w[29]) + w[24] + sigma0(w[16]) + V::splat(kDigestBits);
    word_rounds<16>(x, w, std::make_integer_sequence<int, 16>{});
    // d of round 60 is the a made by round 56; no later a is read.
    scheduled_loop<32, 25, true>(x, w);
    scheduled_loop<57, 3, false>(x, w);

    // Round 60, only its new e, with IV7 folded into the constant: H7.
    schedule(w, 60);
    const T e = s[slot(4, 60)], f = s[slot(5, 60)], g = s[slot(6, 60)];
    if constexpr (kHasSelect) {
      return s[slot(3, 60)] + s[slot(7, 60)] + big_sigma1(e) + V::select(e, f, g) + w[60] +
             V::splat(kK[60] + kIV[7]);
    } else {
      return s[slot(3, 60)] + s[slot(7, 60)] + big_sigma1(e) + (((f ^ g) & e) ^ g) + w[60] +
             V::splat(kK[60] + kIV[7]);
    }
  }
};

}  // namespace
}  // namespace mining::kernels
