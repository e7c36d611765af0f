// The scan entry point of each instruction-set file, for the dispatcher.
// Only the kernels that CMake compiled in are declared (VORN_KERNEL_*).
#pragma once

#include <cstdint>

#include "mining/kernels/kernel.h"

namespace mining::kernels {

inline constexpr int kScalarLanes = 1;
uint32_t scan_scalar(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                     uint32_t* hits);

#if defined(VORN_KERNEL_SSE2)
inline constexpr int kSse2Lanes = 4;
uint32_t scan_sse2(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits);
#endif

#if defined(VORN_KERNEL_AVX512)
// Two interleaved streams of sixteen lanes.
inline constexpr int kAvx512Lanes = 32;
uint32_t scan_avx512(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                     uint32_t* hits);
#endif

#if defined(VORN_KERNEL_AVX2)
inline constexpr int kAvx2Lanes = 8;
uint32_t scan_avx2(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits);
#endif

#if defined(VORN_KERNEL_SHANI)
// Independent nonces interleaved per thread: sha256rnds2 has a latency of
// several cycles but can start a new one every one or two, so one chain alone
// leaves the unit mostly idle.
inline constexpr int kShaniLanes = 4;
// Takes the loop with VEX encodings when the CPU has AVX too.
uint32_t scan_shani(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits);
// Always the SSE-encoded loop: what CPUs with SHA but no AVX run. For tests.
uint32_t scan_shani_sse(const PreparedHeader& h, uint32_t first, uint32_t count,
                        uint32_t max_word7, uint32_t* hits);
#endif

#if defined(VORN_KERNEL_ARMV8)
// Independent nonces interleaved per thread, as for SHA-NI (see
// sha256d_armv8.cpp for why three).
inline constexpr int kArmv8Lanes = 3;
uint32_t scan_armv8(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                    uint32_t* hits);
#endif

#if defined(VORN_KERNEL_NEON)
inline constexpr int kNeonLanes = 4;
uint32_t scan_neon(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits);
#endif

}  // namespace mining::kernels
