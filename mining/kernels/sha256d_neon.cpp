// Four nonces per thread in the lanes of NEON registers, for 64-bit ARM CPUs
// without the SHA-256 instructions (the Cortex-A72 of a Raspberry Pi 4, say).
// Built with -march=armv8-a+simd only, and to nothing where that target is
// not available.
//
// One register of four lanes, not two interleaved: on Cortex-A76/Neoverse-N1
// class cores every vector shift (and shift-and-insert) issues on one of the
// two vector pipes only. Per four nonces the loop has some 2200 of them and
// some 2600 other vector operations, so with one register both pipes are
// already busy nearly every cycle (about 20 cycles a round), while a round's
// dependency chain is some 12 cycles; a second register would add spills,
// not speed.
#if defined(VORN_KERNEL_NEON) && defined(__aarch64__) && defined(__ARM_NEON)

#include <arm_neon.h>

#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256d_lanes.h"

namespace mining::kernels {
namespace {

struct Vec {
  uint32x4_t v;
};
inline Vec operator+(Vec a, Vec b) { return {vaddq_u32(a.v, b.v)}; }
inline Vec operator^(Vec a, Vec b) { return {veorq_u32(a.v, b.v)}; }
inline Vec operator&(Vec a, Vec b) { return {vandq_u32(a.v, b.v)}; }
inline Vec operator|(Vec a, Vec b) { return {vorrq_u32(a.v, b.v)}; }
inline Vec operator>>(Vec a, int n) { return {vshlq_u32(a.v, vdupq_n_s32(-n))}; }
inline Vec operator<<(Vec a, int n) { return {vshlq_u32(a.v, vdupq_n_s32(n))}; }

struct NeonLanes {
  using T = Vec;
  static constexpr uint32_t kLanes = kNeonLanes;
  static T splat(uint32_t x) { return {vdupq_n_u32(x)}; }
  static T nonce_words(uint32_t first) {
    constexpr uint32_t kSteps[4] = {0, 1, 2, 3};
    const uint32x4_t n = vaddq_u32(vdupq_n_u32(first), vld1q_u32(kSteps));
    return {vreinterpretq_u32_u8(vrev32q_u8(vreinterpretq_u8_u32(n)))};
  }
  static void store(uint32_t* out, T x) { vst1q_u32(out, x.v); }
  // A shift left and a shift right that inserts into it: two instructions
  // instead of three.
  template <int n>
  static T rotr(T x) {
    return {vsriq_n_u32(vshlq_n_u32(x.v, 32 - n), x.v, n)};
  }
  // One bitwise select (BSL/BIT/BIF) for Ch and Maj.
  static T select(T m, T a, T b) { return {vbslq_u32(m.v, a.v, b.v)}; }
};

}  // namespace

uint32_t scan_neon(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits) {
  return LaneScan<NeonLanes>::scan(h, first, count, max_word7, hits);
}

}  // namespace mining::kernels

#endif
