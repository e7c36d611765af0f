// The kernel table, and the one-time choice of the kernel the workers use:
// of those that this CPU runs and that reproduce the portable reference on
// known inputs, the one that scans fastest here, timed at start-up.
#include <cstring>
#include <iterator>
#include <vector>

#include "mining/kernels/cpu_features.h"
#include "mining/kernels/kernel.h"
#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256_ref.h"
#include "platform/clock.h"

namespace mining::kernels {
namespace {

bool always_supported() { return true; }

#if defined(VORN_KERNEL_SHANI)
constexpr Kernel kShani{"shani", kShaniLanes, shani_supported, scan_shani};
constexpr Kernel kShaniSse{"shani_sse", kShaniLanes, shani_supported, scan_shani_sse};
#endif
#if defined(VORN_KERNEL_AVX512)
constexpr Kernel kAvx512{"avx512", kAvx512Lanes, avx512_supported, scan_avx512};
#endif
#if defined(VORN_KERNEL_AVX2)
constexpr Kernel kAvx2{"avx2", kAvx2Lanes, avx2_supported, scan_avx2};
#endif
#if defined(VORN_KERNEL_SSE2)
constexpr Kernel kSse2{"sse2", kSse2Lanes, sse2_supported, scan_sse2};
#endif
#if defined(VORN_KERNEL_ARMV8)
constexpr Kernel kArmv8{"armv8", kArmv8Lanes, armv8_sha2_supported, scan_armv8};
#endif
#if defined(VORN_KERNEL_NEON)
constexpr Kernel kNeon{"neon", kNeonLanes, neon_supported, scan_neon};
#endif
constexpr Kernel kScalar{"scalar", kScalarLanes, always_supported, scan_scalar};

// Best first on most CPUs that run them; the measurement decides, and takes
// the earlier of two equally fast.
constexpr const Kernel* kCompiled[] = {
#if defined(VORN_KERNEL_AVX512)
    &kAvx512,
#endif
#if defined(VORN_KERNEL_SHANI)
    &kShani,
#endif
#if defined(VORN_KERNEL_AVX2)
    &kAvx2,
#endif
#if defined(VORN_KERNEL_SSE2)
    &kSse2,
#endif
#if defined(VORN_KERNEL_ARMV8)
    &kArmv8,
#endif
#if defined(VORN_KERNEL_NEON)
    &kNeon,
#endif
    &kScalar,
};

// Known answers: each header with each nonce range, which together cover a
// partial last group for every lane count up to 8, the top of the nonce
// space and a single nonce.
struct CheckRange {
  uint32_t first;
  uint32_t count;
};
constexpr CheckRange kCheckRanges[] = {{0, 37}, {0xFFFFFFFFu - 36, 37}, {0x5A5A5A5Bu, 1}};
constexpr uint32_t kMaxCheckCount = 37;
constexpr int kCheckHeaders = 3;

// Header 0 is all zero, 1 a byte ramp, 2 pseudo-random bytes.
void check_header(int which, uint8_t out[80]) {
  uint32_t x = 0x9E3779B9u;
  for (int i = 0; i < 80; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = which == 0 ? 0 : which == 1 ? static_cast<uint8_t>(7 * i + 3) : static_cast<uint8_t>(x);
  }
}

uint32_t reference_word7(const uint8_t prefix[80], uint32_t nonce) {
  uint8_t header[80];
  std::memcpy(header, prefix, 76);
  for (int i = 0; i < 4; ++i) header[76 + i] = static_cast<uint8_t>(nonce >> (8 * i));
  uint8_t digest[32];
  sha256d_ref(header, sizeof header, digest);
  return digest_word7(digest);
}

// Scans the range with one limit and compares the hit list with the one the
// reference words give.
bool hits_match(const Kernel& k, const PreparedHeader& prepared, CheckRange range,
                const uint32_t* words, uint32_t limit) {
  uint32_t expected[kMaxCheckCount];
  uint32_t n_expected = 0;
  for (uint32_t i = 0; i < range.count; ++i) {
    if (words[i] <= limit) expected[n_expected++] = range.first + i;
  }
  uint32_t hits[kMaxBatch];
  const uint32_t n = k.scan(prepared, range.first, range.count, limit, hits);
  return n == n_expected && std::memcmp(hits, expected, n * sizeof hits[0]) == 0;
}

// The start-up measurement: every candidate scans in turn for one slice of
// the budget, kMeasureRounds times over, and keeps its best slice, so that a
// slice cut short by the scheduler or a clock ramping up does not decide.
constexpr int kMeasureRounds = 3;
// A bound on the batches of one slice whatever the clock says (a million
// nonces, some 20 ms for the fastest kernel).
constexpr uint32_t kMaxMeasureBatches = 4096;

uint64_t steady_now_ns() { return static_cast<uint64_t>(platform::steady_ns()); }

// Nonces per nanosecond of one slice: full batches with the limit of
// difficulty 1, as the workers scan them, until the slice's time is used.
double slice_rate(const Kernel& k, const PreparedHeader& prepared, uint32_t* nonce, NowNs now,
                  uint64_t slice_ns) {
  uint32_t hits[kMaxBatch];
  const uint64_t start = now();
  uint64_t elapsed = 0;
  uint64_t scanned = 0;
  for (uint32_t batch = 0; batch < kMaxMeasureBatches && (batch == 0 || elapsed < slice_ns); ++batch) {
    // Batches start at multiples of kMaxBatch, so none crosses 0xFFFFFFFF.
    k.scan(prepared, *nonce, kMaxBatch, 0, hits);
    *nonce += kMaxBatch;
    scanned += kMaxBatch;
    elapsed = now() - start;
  }
  return static_cast<double>(scanned) / static_cast<double>(elapsed > 0 ? elapsed : 1);
}

}  // namespace

std::span<const Kernel* const> compiled_kernels() { return kCompiled; }

std::span<const Kernel* const> kernel_variants() {
  static const std::vector<const Kernel*> all = [] {
    std::vector<const Kernel*> v(std::begin(kCompiled), std::end(kCompiled));
#if defined(VORN_KERNEL_SHANI)
    v.push_back(&kShaniSse);
#endif
    return v;
  }();
  return all;
}

const Kernel* find_kernel(std::string_view name) {
  for (const Kernel* k : kCompiled) {
    if (name == k->name) return k;
  }
  return nullptr;
}

bool kernel_self_check(const Kernel& k) {
  if (!k.supported()) return false;
  for (int which = 0; which < kCheckHeaders; ++which) {
    uint8_t header[80];
    check_header(which, header);
    PreparedHeader prepared;
    prepare_header(header, &prepared);
    for (const CheckRange& range : kCheckRanges) {
      uint32_t words[kMaxCheckCount];
      uint32_t lowest = 0xFFFFFFFFu, highest = 0;
      for (uint32_t i = 0; i < range.count; ++i) {
        words[i] = reference_word7(header, range.first + i);
        if (words[i] < lowest) lowest = words[i];
        if (words[i] > highest) highest = words[i];
      }
      // Everything, nothing (barring a zero word), exactly the lowest, all but
      // the highest, and a split somewhere in the middle.
      const uint32_t limits[] = {0xFFFFFFFFu, 0, lowest, highest - 1, words[range.count / 2]};
      for (uint32_t limit : limits) {
        if (!hits_match(k, prepared, range, words, limit)) return false;
      }
    }
  }
  return true;
}

const Kernel* fastest_kernel(std::span<const Kernel* const> candidates, NowNs now, uint64_t budget_ns) {
  std::vector<const Kernel*> passed;
  for (const Kernel* k : candidates) {
    if (k->supported() && kernel_self_check(*k)) passed.push_back(k);
  }
  if (passed.size() <= 1) return passed.empty() ? nullptr : passed[0];

  uint8_t header[80];
  check_header(2, header);
  PreparedHeader prepared;
  prepare_header(header, &prepared);
  const uint64_t slice_ns = budget_ns / (kMeasureRounds * passed.size());
  std::vector<double> best(passed.size(), 0.0);
  uint32_t nonce = 0;
  for (int round = 0; round < kMeasureRounds; ++round) {
    for (size_t i = 0; i < passed.size(); ++i) {
      const double rate = slice_rate(*passed[i], prepared, &nonce, now, slice_ns);
      if (rate > best[i]) best[i] = rate;
    }
  }
  size_t fastest = 0;
  for (size_t i = 1; i < passed.size(); ++i) {
    if (best[i] > best[fastest]) fastest = i;
  }
  return passed[fastest];
}

const Kernel* best_kernel() {
  static const Kernel* const chosen = fastest_kernel(kCompiled, steady_now_ns, kChoiceBudgetNs);
  return chosen;
}

}  // namespace mining::kernels
