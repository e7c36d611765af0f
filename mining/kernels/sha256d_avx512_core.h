// The work area shared by the AVX-512 scan (sha256d_avx512.cpp) and its
// assembly loop (sha256d_avx512_core.S, written by gen_avx512_core.py). The
// byte offsets are the contract between the two: the assembly addresses
// every field through them, the C++ side checks them against its struct.
// Included by both, so only preprocessor definitions outside the block for C++.
#pragma once

// Independent streams of sixteen lanes, one group of 32 nonces a loop pass.
#define AVX512_STREAMS 2

// 32-bit words, read with broadcasts.
#define AVX512_STATE3 0  // [8] inner state after round 3 with W3 = 0
#define AVX512_MID 32    // [8] midstate
#define AVX512_IV 64     // [8] the SHA-256 initial state
#define AVX512_C 96      // [40] other constants, indices AVX512_C_* below
#define AVX512_K 256     // [64] the round constants
// Vectors of sixteen words.
#define AVX512_IOTA 512  // [2] lane numbers 0..15 and 16..31
// [64][2] message words of the inner hash's second block and of the outer
// hash, word t of stream s at (2t + s) * 64. Inner 4..17 and outer 8..15 are
// filled per call; the loop writes inner 3 and 18..63, outer 0..7 and 16..61.
#define AVX512_WIN 640
#define AVX512_WOUT 8832
#define AVX512_SIZE 17024

// Indices into AVX512_C, in gen_avx512_core.py's order.
#define AVX512_C_W18P 0      // PreparedHeader::w18_part
#define AVX512_C_W19P 1      // w19_part
#define AVX512_C_HPAD 2      // the header's padding word W4
#define AVX512_C_HBITS 3     // its length word W15
#define AVX512_C_W16 4       // W16 of the second block
#define AVX512_C_W17 5       // W17
#define AVX512_C_S0_HBITS 6  // sigma0(W15)
#define AVX512_C_W31P 7      // w31_part
#define AVX512_C_W32P 8      // w32_part
#define AVX512_C_OUT_A1 9    // outer a after round 0, less W0
#define AVX512_C_OUT_E1 10   // outer e after round 0, less W0
#define AVX512_C_S1_DBITS 11 // sigma1 of the digest's length word W15
#define AVX512_C_DBITS 12    // that length word
#define AVX512_C_S0_DPAD 13  // sigma0 of the digest's padding word W8
#define AVX512_C_DPAD 14     // that padding word
#define AVX512_C_S0_DBITS 15 // sigma0(W15) of the outer hash
#define AVX512_C_K60_IV7 16  // K60 + IV7: round 60's constant with H7's addend
#define AVX512_C_LIMIT 17    // the word-7 limit
#define AVX512_C_BYTES 18    // 0xFF00FF00, the bytes a right rotation by 8 places

#if !defined(__ASSEMBLER__)
#include <cstdint>

#include "mining/kernels/asm_abi.h"
// Hashes groups x 32 nonces from first on (wrapping past 0xFFFFFFFF); for
// group i sets masks[i] bit j when nonce first + 32i + j has digest word 7 <=
// the limit. groups >= 1.
extern "C" VORN_SYSV_ABI void vorn_avx512_scan(void* area, uint32_t first, uint32_t groups, uint32_t* masks);
#endif
