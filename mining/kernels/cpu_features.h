// What this x86-64 CPU and its OS let the kernels run, from CPUID and XGETBV.
// Probed once, on the first call; any thread. Defined only on x86-64 builds,
// where the dispatcher is the only caller.
#pragma once

namespace mining::kernels {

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

}  // namespace mining::kernels
