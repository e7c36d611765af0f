// SHA-256 constants (FIPS 180-4) and the fixed message words of the two
// blocks a nonce scan hashes. Included by every kernel file.
//
// Everything here has internal linkage on purpose: the instruction-set files
// are compiled with their own target flags, and an inline function shared
// between translation units would be kept once by the linker, possibly the
// copy built for an instruction set this CPU lacks.
#pragma once

#include <cstdint>

namespace mining::kernels {
namespace {

alignas(64) constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

alignas(32) constexpr uint32_t kIV[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr uint32_t big_sigma0(uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
constexpr uint32_t big_sigma1(uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
constexpr uint32_t sigma0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
constexpr uint32_t sigma1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }
constexpr uint32_t ch(uint32_t e, uint32_t f, uint32_t g) { return ((f ^ g) & e) ^ g; }
constexpr uint32_t maj(uint32_t a, uint32_t b, uint32_t c) { return (a & b) | (c & (a | b)); }

// Written out rather than a builtin so that the scalar kernel stays portable;
// compilers turn it into one byte-swap instruction.
constexpr uint32_t byte_swap(uint32_t x) {
  return (x << 24) | ((x & 0xff00u) << 8) | ((x >> 8) & 0xff00u) | (x >> 24);
}

constexpr uint32_t load_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Second block of the header hash: W4 is the padding bit, W5..W14 are zero,
// W15 is the message length in bits.
constexpr uint32_t kHeaderPad = 0x80000000u;
constexpr uint32_t kHeaderBits = 640;

// The outer hash's only block: W0..W7 are the inner digest, W8 the padding
// bit, W9..W14 zero, W15 the length in bits.
constexpr uint32_t kDigestPad = 0x80000000u;
constexpr uint32_t kDigestBits = 256;

// Outer round 0 runs on the IV, so all of it but the addend W0 is fixed:
// after it a = kOuterA1 + W0 and e = kOuterE1 + W0.
constexpr uint32_t kOuterT1Fixed = kIV[7] + big_sigma1(kIV[4]) + ch(kIV[4], kIV[5], kIV[6]) + kK[0];
constexpr uint32_t kOuterA1 = kOuterT1Fixed + big_sigma0(kIV[0]) + maj(kIV[0], kIV[1], kIV[2]);
constexpr uint32_t kOuterE1 = kIV[3] + kOuterT1Fixed;

// Digest word 7 as the target comparison reads it: H7 is the big-endian
// word of digest bytes 28..31, the comparison reads them little-endian.
constexpr uint32_t word7_of_h7(uint32_t h7) { return byte_swap(h7); }

}  // namespace
}  // namespace mining::kernels
