// Compiled without target flags: this code runs on every CPU before any
// kernel is chosen.
#include "mining/kernels/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>

#include <cstdint>

namespace mining::kernels {
namespace {

struct CpuFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool avx = false;
  bool avx2 = false;
  bool sha = false;
  bool avx512f = false;
  bool avx512vl = false;
  bool os_xmm = false;  // the OS saves and restores XMM state
  bool os_ymm = false;  // ... and the upper halves of the YMM registers
  bool os_zmm = false;  // ... and the opmask registers and all of ZMM0..31
};

uint64_t read_xcr0() {
  uint32_t lo = 0, hi = 0;
  // Encoded by hand: the xgetbv mnemonic would need -mxsave on this file.
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
  return (uint64_t{hi} << 32) | lo;
}

CpuFeatures probe() {
  CpuFeatures f;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx)) return f;
  f.sse2 = (edx >> 26) & 1;
  f.ssse3 = (ecx >> 9) & 1;
  f.sse41 = (ecx >> 19) & 1;
  const bool osxsave = (ecx >> 27) & 1;
  f.avx = (ecx >> 28) & 1;
  if (osxsave) {
    const uint64_t xcr0 = read_xcr0();
    f.os_xmm = (xcr0 & 0x2) != 0;
    f.os_ymm = (xcr0 & 0x6) == 0x6;
    f.os_zmm = (xcr0 & 0xE6) == 0xE6;
  } else {
    // Without XSAVE the OS switches tasks with FXSAVE, which covers the XMM
    // registers on every x86-64 system; nothing covers YMM.
    f.os_xmm = true;
  }
  // __get_cpuid_count fails, leaving the flags false, when leaf 7 is absent.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    f.avx2 = (ebx >> 5) & 1;
    f.sha = (ebx >> 29) & 1;
    f.avx512f = (ebx >> 16) & 1;
    f.avx512vl = (ebx >> 31) & 1;
  }
  return f;
}

const CpuFeatures& features() {
  static const CpuFeatures f = probe();
  return f;
}

}  // namespace

bool sse2_supported() { return features().sse2 && features().os_xmm; }

bool avx_supported() {
  const CpuFeatures& f = features();
  return f.avx && f.os_xmm && f.os_ymm;
}

bool avx2_supported() {
  const CpuFeatures& f = features();
  return f.avx && f.avx2 && f.os_xmm && f.os_ymm;
}

bool avx512_supported() {
  const CpuFeatures& f = features();
  return f.avx512f && f.avx512vl && f.os_xmm && f.os_ymm && f.os_zmm;
}

bool shani_supported() {
  const CpuFeatures& f = features();
  return f.sha && f.ssse3 && f.sse41 && f.os_xmm;
}

}  // namespace mining::kernels

#endif

#if defined(__aarch64__)

#include "platform/cpu.h"

namespace mining::kernels {
namespace {

const platform::Aarch64Features& arm_features() {
  static const platform::Aarch64Features f = platform::aarch64_features();
  return f;
}

}  // namespace

bool neon_supported() { return arm_features().asimd; }

bool armv8_sha2_supported() { return arm_features().asimd && arm_features().sha2; }

}  // namespace mining::kernels

#endif
