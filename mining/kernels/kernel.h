// The nonce-scanning kernels: SHA-256d of one 80-byte header for a run of
// nonces, reporting which digests may meet a target. One kernel per
// instruction set, all behind the same record; the dispatcher picks the
// fastest one this CPU runs once, before any worker starts. A kernel only
// reads its arguments and writes the caller's hit array, so every thread may
// scan at once with its own PreparedHeader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// For the kernels' round helpers: the rounds are written as many small
// functions, and a compiler that kept them apart would pass the working
// variables through memory each time.
#if defined(__GNUC__) || defined(__clang__)
#define VORN_INLINE [[gnu::always_inline]] inline
#else
#define VORN_INLINE inline
#endif

namespace mining::kernels {

// Everything about an 80-byte header that does not depend on the nonce
// (bytes 76..79). The header's second 64-byte block is bytes 64..79 and the
// padding: W0..W2 are header words, W3 the nonce (its little-endian bytes
// read big-endian), W4 = 0x80000000, W5..W14 = 0, W15 = 640 (the bit length).
// Written once by prepare_header, then only read. Plain arrays: the
// instruction-set files read them, and must not instantiate library inline
// code that the linker could then share with files built for any CPU.
struct alignas(64) PreparedHeader {
  // SHA-256 state after the first block (header bytes 0..63).
  uint32_t midstate[8];
  // State a..h after second-block rounds 0..3, computed with W3 = 0. The nonce
  // word first enters in round 3, and there only as an addend of T1, so the
  // real state is this one with W3 added to a and to e.
  uint32_t state3[8];
  // W0..W2 of the second block: header bytes 64..75 as big-endian words.
  uint32_t words[3];
  // Second-block schedule words the nonce does not reach (W16, W17), and the
  // nonce-free addends of the first words it does reach:
  uint32_t w16;
  uint32_t w17;
  uint32_t w18_part;  // W18 = w18_part + sigma0(W3)
  uint32_t w19_part;  // W19 = w19_part + W3
  uint32_t w31_part;  // W31 = sigma1(W29) + W24 + w31_part
  uint32_t w32_part;  // W32 = sigma1(W30) + W25 + w32_part
};

// Fills *out from header bytes 0..75 (76..79 are ignored). The header needs
// no particular alignment. Portable; any thread.
void prepare_header(const uint8_t header[80], PreparedHeader* out);

// A digest's word 7: bytes 28..31 read little-endian, the most significant
// 32 bits of the digest as a number. This is what a kernel compares with its
// limit.
inline uint32_t digest_word7(const uint8_t d[32]) {
  return uint32_t{d[28]} | (uint32_t{d[29]} << 8) | (uint32_t{d[30]} << 16) | (uint32_t{d[31]} << 24);
}

// Most nonces one scan call takes; the caller's hit array has this much room.
inline constexpr uint32_t kMaxBatch = 256;

struct Kernel {
  const char* name;     // "avx512", "shani", "avx2", "sse2", "armv8", "neon", "scalar"
  int lanes;            // nonces in flight per thread
  // This CPU and OS can run it (x86-64: CPUID, and XGETBV for AVX state;
  // 64-bit ARM: the hardware capabilities the OS reports).
  bool (*supported)();
  // Hashes nonces first .. first+count-1, where 1 <= count <= kMaxBatch and
  // first + count - 1 <= 0xFFFFFFFF. Appends to hits[], in increasing order,
  // every nonce whose SHA-256d digest has word 7 <= max_word7, word 7 being
  // digest bytes 28..31 read as a little-endian uint32 (the most significant
  // 32 bits of the digest as a number), and no other nonce. Returns the
  // number of hits. Exact in word 7: the caller finishes the 256-bit
  // comparison only for the nonces reported.
  uint32_t (*scan)(const PreparedHeader& h, uint32_t first, uint32_t count,
                   uint32_t max_word7, uint32_t* hits);
};

// All kernels compiled into this binary, in the order of preference between
// equally fast ones: avx512, shani, avx2, sse2 on x86-64, armv8, neon on
// 64-bit ARM, then scalar (the portable scalar kernel is always there, and
// last).
std::span<const Kernel* const> compiled_kernels();

// compiled_kernels() and, after them, the other encodings a kernel chooses
// between at run time (the SSE-encoded SHA-NI loop, "shani_sse", which CPUs
// without AVX run), so that tests cover every one. Not for selection.
std::span<const Kernel* const> kernel_variants();

// The compiled kernel of that name, or null. Callers check supported().
const Kernel* find_kernel(std::string_view name);

// A monotonic clock in nanoseconds, for the start-up measurement.
using NowNs = uint64_t (*)();

// Of the candidates that this CPU supports and that pass kernel_self_check,
// the one that scans the most nonces per second on the calling thread, timed
// by now() over about budget_ns in all (the earlier candidate of two equally
// fast ones). A single passing candidate is not timed. Null when none passes.
const Kernel* fastest_kernel(std::span<const Kernel* const> candidates, NowNs now, uint64_t budget_ns);

// The time best_kernel() spends measuring. The ranking differs between CPU
// generations (on some the SHA extensions win, on others AVX-512), so the
// kernels are timed rather than ranked by their feature flags.
inline constexpr uint64_t kChoiceBudgetNs = 60'000'000;

// fastest_kernel() over compiled_kernels() with the steady clock. Chosen
// once, on the first call (thread-safe); call it before starting workers so
// that the check and the measurement (some 60 ms) do not delay the first
// batch. Null only if even the scalar kernel fails its check (a broken build).
const Kernel* best_kernel();

// Known-answer check of one kernel against the portable reference SHA-256 on
// a few fixed headers, nonce ranges and word-7 limits, including ranges that
// end at nonce 0xFFFFFFFF and counts that are not a multiple of the lanes.
// False for a kernel this CPU does not support (it is not run then).
bool kernel_self_check(const Kernel& k);

}  // namespace mining::kernels
