// What this CPU and its OS let the kernels run: on x86-64 from CPUID and
// XGETBV, on 64-bit ARM from the hardware capabilities the OS reports
// (platform/cpu.h). Probed once, on the first call; any thread. Each function
// is defined only on the architecture it belongs to; the dispatcher and the
// banner's CPU line are the callers.
#pragma once

namespace mining::kernels {

#if defined(__x86_64__)

// SSE2, and the OS saves the XMM registers.
bool sse2_supported();
// AVX, and the OS saves the XMM and YMM registers (XCR0 bits 1, 2).
bool avx_supported();
// AVX and AVX2, and the OS saves the XMM and YMM registers.
bool avx2_supported();
// AVX-512 F and VL, and the OS saves the XMM, YMM, opmask and full ZMM
// registers (XCR0 bits 1, 2, 5, 6, 7).
bool avx512_supported();
// SHA extensions with SSSE3 and SSE4.1 (the kernel shuffles and blends), and
// the OS saves the XMM registers.
bool shani_supported();
#endif

#if defined(__aarch64__)
// Advanced SIMD (NEON).
bool neon_supported();
// The SHA-256 instructions of the ARMv8 Cryptographic Extension, with NEON.
bool armv8_sha2_supported();
#endif

}  // namespace mining::kernels
