// The work area shared by the SHA-NI scan (sha256d_shani.cpp) and its
// hand-scheduled assembly loop (sha256d_shani_core.S, written by
// gen_shani_core.py). The byte offsets are the contract between the two: the
// assembly addresses every field through them, the C++ side checks them
// against its struct. Included by both, so only preprocessor definitions
// outside the C++ part.
#pragma once

// Nonces hashed side by side, one group of them per loop pass.
#define SHANI_STREAMS 4

// Per stream: [16] message groups of 16 bytes. Inner: 1..3 fixed, 4 written
// per group of nonces (W16..W19), 5..14 scratch. Outer: 2, 3 fixed, the rest
// scratch.
#define SHANI_WIN 0
#define SHANI_WOUT 1024
// Shared by the streams, 16 bytes each unless noted.
#define SHANI_MID 2048  // [2] midstate ABEF, CDGH
#define SHANI_IV 2080   // [2] IV ABEF, CDGH
// [3][2] K+W of inner groups 1..3: rounds 4g, 4g+1 in the low half of the
// first, 4g+2, 4g+3 in that of the second.
#define SHANI_KW_IN 2112
#define SHANI_KW_OUT 2208    // [2][2] the same for outer groups 2 and 3
#define SHANI_X5 2272        // inner group 5's msg2 input, fixed: W4 + sigma0(W5..W8) + W13..W16
#define SHANI_IN_S0_6 2288   // inner msg1 of groups 2, 3 (fixed)
#define SHANI_IN_S0_7 2304   // inner msg1 of groups 3, 4 (fixed: it reads only W16 of group 4)
#define SHANI_OUT_S0_6 2320  // outer msg1 of groups 2, 3 (fixed)
#define SHANI_K 2336         // [16] the round constants
#define SHANI_ABEF3 2592     // inner state after round 3 with W3 = 0
#define SHANI_CDGH3 2608
#define SHANI_W16 2624       // W16..W19 without the nonce's terms
#define SHANI_LIMIT 2640     // the word-7 limit in every lane
#define SHANI_BSWAP 2656     // pshufb mask reversing the bytes of each word
#define SHANI_IV7 2672       // IV7 in every lane
#define SHANI_SIZE 2688      // bytes the loop reads and writes

#if !defined(__ASSEMBLER__)
#include <cstdint>

#include "mining/kernels/asm_abi.h"
// Hashes groups x 4 nonces from first on (wrapping past 0xFFFFFFFF); for
// group i sets masks[i] bit s when nonce first + 4i + s has digest word 7 <=
// the limit. groups >= 1.
extern "C" VORN_SYSV_ABI void vorn_shani_scan(void* area, uint32_t first, uint32_t groups, uint8_t* masks);
// The same loop with VEX encodings, for CPUs that also have AVX.
extern "C" VORN_SYSV_ABI void vorn_shani_scan_avx(void* area, uint32_t first, uint32_t groups, uint8_t* masks);
#endif
