// The work area shared by the SHA-NI scan loop (sha256d_shani.cpp) and its
// hand-scheduled assembly core (sha256d_shani_core.S, written by
// gen_shani_core.py). The byte offsets are the contract between the two: the
// assembly addresses every field through them, the C++ side checks them
// against its struct. Included by both, so only preprocessor definitions
// outside the C++ part.
#pragma once

// Streams hashed side by side by one core call.
#define SHANI_STREAMS 4

// Per stream, 16 bytes each unless noted.
// [2] ABEF, CDGH: in, the inner state after round 3; out, the outer state
// after round 59.
#define SHANI_STATE 0
#define SHANI_LAST 128  // out: outer W56..W59
// out: lane 0 = W44 + sigma0(W45) + W53, which is W60 without sigma1(W58).
#define SHANI_X60 192
#define SHANI_WIN 256   // [16] inner message groups: 1..3 fixed, 4 in (W16..W19), 5..14 scratch
#define SHANI_WOUT 1280    // [16] outer message groups; 2, 3 fixed, the rest scratch
// Shared by the streams.
#define SHANI_MID 2304     // midstate ABEF, CDGH
#define SHANI_IV 2336      // IV ABEF, CDGH
// [3][2] K+W of inner groups 1..3: rounds 4g, 4g+1 in the low half of the
// first, 4g+2, 4g+3 in that of the second.
#define SHANI_KW_IN 2368
#define SHANI_KW_OUT 2464  // [2][2] the same for outer groups 2 and 3
#define SHANI_X5 2528      // inner group 5's msg2 input, fixed: W4 + sigma0(W5..W8) + W13..W16
#define SHANI_IN_S0_6 2544   // inner msg1 of groups 2, 3 (fixed)
#define SHANI_IN_S0_7 2560   // inner msg1 of groups 3, 4 (fixed: it reads only W16 of group 4)
#define SHANI_OUT_S0_6 2576  // outer msg1 of groups 2, 3 (fixed)
#define SHANI_K 2592       // [16] the round constants
#define SHANI_SIZE 2848    // bytes the core reads and writes

#if !defined(__ASSEMBLER__)
extern "C" void vorn_shani_core(void* area);
#endif
